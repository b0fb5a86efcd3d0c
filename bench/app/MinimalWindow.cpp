// The floor of the start-up benchmark: the smallest Qt Widgets program with a main window of
// Penwick's size, started, watched and ended the same way.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Penwick")));
    window.resize(1120, 720);
    window.show();
    return app.exec();
}
