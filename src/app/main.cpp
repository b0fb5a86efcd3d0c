#include "PenwickVersion.h"
#include "app/AppShell.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Penwick"));
    QApplication::setApplicationVersion(QString::fromLatin1(penwick::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("com.vantu.penwick"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    penwick::AppShell shell;
    shell.show();
    // Closing the window with no tray would leave an invisible process; quit instead.
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [] {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            QApplication::quit();
        }
    });
    return app.exec();
}
