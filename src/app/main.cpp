#include "PenwickVersion.h"
#include "app/AppServices.h"
#include "app/AppShell.h"
#include "app/ApplicationBus.h"
#include "app/CommandLineAnswer.h"
#include "app/DisplayFallback.h"
#include "app/FirstWindowWarmUp.h"
#include "app/MainWindow.h"
#include "app/ShellNotices.h"
#include "app/SingleInstance.h"
#include "app/SystemLibrariesAhead.h"
#include "app/UnixSignalQuit.h"
#include "editor/view/WickTextView.h"
#include "kit/KeyboardFocus.h"
#include "kit/ToolTipDelay.h"
#include "logging/Log.h"
#include "platform/log/LogArchive.h"
#include "platform/windows/DisplaySession.h"

#include <QApplication>
#include <QDBusConnection>
#include <QThreadPool>

#include <cstdio>

int main(int argc, char** argv) {
    if (penwick::answeredFromCommandLine(argc, argv)) {
        return 0;
    }
    // Clips play on the FFmpeg media backend: the GStreamer one cannot loop a clip reliably.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // In a Wayland session Penwick draws through XWayland, so that the applications that run
    // there (and their keys) stay within its reach; native Wayland windows are out of it anyway.
    if (const auto platform = penwick::DisplaySession::preferredQtPlatform(
            [](const char* name) { return qEnvironmentVariable(name); }))
        qputenv("QT_QPA_PLATFORM", *platform);
    penwick::DisplayFallback display(argc, argv);
    QApplication app(argc, argv);
    const bool withoutDisplay = display.settle();
    QApplication::setApplicationName(QStringLiteral("Penwick"));
    QApplication::setApplicationVersion(QString::fromLatin1(penwick::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("com.vantu.penwick"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The session bus is connected on a worker while the start goes on: a later start's hand-over,
    // the tray's question, the menu bar's and the bus's name go over it.
    QThreadPool::globalInstance()->start([] { (void)QDBusConnection::sessionBus().isConnected(); });

    // One Penwick per data folder: a later start hands its arguments over and leaves before it
    // opens the library.
    const QStringList arguments = QApplication::arguments().mid(1);
    penwick::SingleInstance instance(penwick::SingleInstance::defaultPlace());
    instance.setBusHandOver([](const QString& name, qint64 processId, const QStringList& handed,
                               int timeoutMs) {
        using Answer = penwick::SingleInstance::Answer;
        switch (penwick::ApplicationBus::handOver(QDBusConnection::sessionBus(), name, processId,
                                                  penwick::LaunchRequest::parse(handed),
                                                  timeoutMs)) {
        case penwick::ApplicationBus::HandOver::taken:
            return Answer::taken;
        case penwick::ApplicationBus::HandOver::noAnswer:
            return Answer::noAnswer;
        case penwick::ApplicationBus::HandOver::ended:
            return Answer::ended;
        case penwick::ApplicationBus::HandOver::notThere:
            break;
        }
        return Answer::notThere;
    });
    // Without its display this process can only hand over; it never becomes the instance.
    switch (withoutDisplay ? instance.handOver(arguments) : instance.claim(arguments)) {
    case penwick::SingleInstance::Outcome::handedOver:
        return 0;
    case penwick::SingleInstance::Outcome::noneRunning:
        std::fputs(qPrintable(display.reason()), stderr);
        return 1;
    case penwick::SingleInstance::Outcome::unreachable: {
        const auto holder = instance.holderProcessId();
        std::fprintf(stderr,
                     "penwick: another Penwick%s runs on this data folder but does not answer.\n"
                     "Quit it (or end that process), then start Penwick again.\n",
                     holder ? qPrintable(QStringLiteral(" (process %1)").arg(*holder)) : "");
        return 1;
    }
    case penwick::SingleInstance::Outcome::running:
        break;
    }
    // What the main window's first build waits for is made on a worker meanwhile.
    penwick::warmUpForFirstWindow();
    // Every text view of the process draws its selection in the program's selection colour.
    penwick::WickTextView::installSelectionColorOverride();
    penwick::installToolTipDelay();
    // Focus rings, Return on buttons and Tab in screen order, for every window of the process.
    penwick::KeyboardFocus::install();
    // The log is kept on disk as well, so that "Download Logs…" covers the last day across
    // restarts.
    penwick::SystemLog::shared().keepArchive(
        std::make_unique<penwick::LogArchive>(penwick::LogArchive::defaultFolder()));

    // The window is on screen while the rest starts.
    penwick::AppShell::Window window = penwick::AppShell::showWindowAhead();
    // Not before: while a library opens, every thread the window's making starts waits for it.
    penwick::openSystemLibrariesAhead();
    penwick::ApplicationBus bus(QDBusConnection::sessionBus());
    if (bus.publish())
        instance.setBusName(bus.uniqueName());

    const penwick::AppEnvironment environment = penwick::AppEnvironment::process();
    penwick::AppBackends backends = penwick::AppBackends::process(environment);
    if (backends.quitAtStart) {
        return 0;
    }
    penwick::AppServices services(environment, std::move(backends));
    penwick::AppShell shell(services, std::move(window));
    penwick::UnixSignalQuit signalQuit([&shell] { shell.requestQuit(); });
    QObject::connect(&instance, &penwick::SingleInstance::argumentsReceived, &shell,
                     &penwick::AppShell::handleArguments);
    QObject::connect(&bus, &penwick::ApplicationBus::requested, &shell,
                     &penwick::AppShell::perform);

    shell.show();
    shell.handleArguments(arguments);
    return app.exec();
}
