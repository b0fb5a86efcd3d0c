#include "PenwickVersion.h"
#include "app/AppServices.h"
#include "app/AppShell.h"
#include "app/UnixSignalQuit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstring>

namespace {

// --version and --help answer without a display, so they are handled before any GUI starts.
bool answeredFromCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("Penwick %s\n", penwick::kVersion);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: penwick [--version]\nPenwick, a desktop writing assistant.\n");
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (answeredFromCommandLine(argc, argv)) {
        return 0;
    }
    // Clips play on the FFmpeg media backend: the GStreamer one cannot loop a clip reliably.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Penwick"));
    QApplication::setApplicationVersion(QString::fromLatin1(penwick::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("com.vantu.penwick"));
    QApplication::setQuitOnLastWindowClosed(false);

    penwick::UnixSignalQuit signalQuit;
    const penwick::AppServices services(penwick::AppEnvironment::process());
    penwick::AppShell shell;
    shell.show();
    services.ai.start();
    // Without a tray item nothing could bring a closed window back, so closing it quits.
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [] {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            QApplication::quit();
        }
    });
    return app.exec();
}
