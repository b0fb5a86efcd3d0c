// The floor of the start-up benchmark: the smallest Qt Widgets program with a main window of
// Penwick's size, started and timed the same way. It says so on stderr once shown and leaves.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
class Window final : public QMainWindow {
protected:
    void showEvent(QShowEvent* event) override {
        QMainWindow::showEvent(event);
        std::fprintf(stderr, "minimal: main window shown\n");
        QTimer::singleShot(0, [] { std::_Exit(0); });
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.setCentralWidget(new QLabel(QStringLiteral("Penwick")));
    window.resize(1120, 720);
    window.show();
    return app.exec();
}
