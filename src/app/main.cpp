#include "PenwickVersion.h"
#include "app/AppServices.h"
#include "app/AppShell.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/UnixSignalQuit.h"
#include "editor/view/WickTextView.h"
#include "logging/Log.h"
#include "webeditor/view/WebEditorScheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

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
            std::printf("Usage: penwick [--version] [penwick://…]\n"
                        "Penwick, a desktop writing assistant. A \"penwick:\" link given to a\n"
                        "second start is handed to the running Penwick.\n");
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // The web editor's page scheme must be known before the application object exists.
    penwick::registerWebEditorScheme();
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

    // One Penwick per session: a later start hands its arguments over and leaves before it
    // opens the library.
    const QStringList arguments = QApplication::arguments().mid(1);
    penwick::SingleInstance instance;
    if (instance.sendToRunningInstance(arguments)) {
        return 0;
    }
    instance.listen();

    // Every text view of the process draws its selection in the program's selection colour.
    penwick::WickTextView::installSelectionColorOverride();

    const penwick::AppEnvironment environment = penwick::AppEnvironment::process();
    penwick::AppBackends backends = penwick::AppBackends::process(environment);
    if (backends.quitAtStart) {
        return 0;
    }
    penwick::AppServices services(environment, std::move(backends));
    penwick::AppShell shell(services);
    penwick::UnixSignalQuit signalQuit([&shell] { shell.requestQuit(); });
    QObject::connect(&instance, &penwick::SingleInstance::argumentsReceived, &shell,
                     &penwick::AppShell::handleArguments);

    // For the start-up benchmark: leave as soon as the main window has been shown once.
    if (qEnvironmentVariableIsSet("PENWICK_QUIT_WHEN_SHOWN")) {
        QObject::connect(shell.mainWindow(), &penwick::MainWindow::firstShown, &shell, [] {
            std::fprintf(stderr, "penwick: main window shown\n");
            QTimer::singleShot(0, [] { std::_Exit(0); });
        });
    }
    shell.show();
    shell.handleArguments(arguments);
    return app.exec();
}
