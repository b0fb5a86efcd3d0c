// A desktop shortcut's command beside a running Penwick (signed in), over a terminal in front:
// `penwick --toggle-helper` handed over by the launcher itself, against the program's own
// hand-over (`penwick-app --toggle-helper`, which every such command started before). Timed as
// the X server sees it: from spawning the command to its exit and to the panel's window mapped,
// and from a shortcut's key (bound to the command in openbox's stock configuration, as a user
// binds one) to the panel mapped. Medians of interleaved rounds.
//
//   bench_app_handover [penwick] [sign-in tool]   (defaults: the binaries of this build)
//   PENWICK_BENCH_LOG=1 prints the running Penwick's log at the end.
//
// Needs a display and a session bus (`make bench` gives each bench its own).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "PanelWatch.h"
#include "ProgramBench.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using penwick::bench::median;
using penwick::bench::waitForLog;

constexpr int kRounds = 9;
constexpr int kApartMs = 300;

using MapWatch = penwick::bench::PanelWatch;

struct Command {
    double exited = -1;
    double panel = -1;
};

// Runs `program --toggle-helper` in `environment` and times it to its exit and to the panel's
// window mapped (or, when the panel was open, unmapped).
Command toggle(MapWatch& screen, const QByteArray& program, const std::vector<char*>& environment,
               bool opens) {
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--toggle-helper"),
                    nullptr};
    // A person's keys come a while apart: what the last one set going has settled.
    QThread::msleep(kApartMs);
    screen.drain();
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environment.data()) != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    Command command;
    command.exited = clock.nsecsElapsed() / 1e6;
    command.panel = screen.until(opens, clock);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        command.exited = -1;
    return command;
}

// Keys as a person presses them, posted through XTest.
class Keyboard {
public:
    Keyboard() : m_display(XOpenDisplay(nullptr), XCloseDisplay) {}
    bool ok() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return m_display && XTestQueryExtension(m_display.get(), &event, &error, &major, &minor);
    }
    // Milliseconds from pressing Ctrl+Alt+`key` to the panel's window mapped (or unmapped).
    double shortcut(MapWatch& screen, KeySym key, bool opens) {
        QThread::msleep(kApartMs);
        screen.drain();
        QElapsedTimer clock;
        clock.start();
        for (const KeySym held : {KeySym(XK_Control_L), KeySym(XK_Alt_L), key})
            press(held, true);
        for (const KeySym held : {key, KeySym(XK_Alt_L), KeySym(XK_Control_L)})
            press(held, false);
        XFlush(m_display.get());
        return screen.until(opens, clock);
    }

private:
    void press(KeySym key, bool down) {
        XTestFakeKeyEvent(m_display.get(), XKeysymToKeycode(m_display.get(), key), down, 0);
    }

    std::unique_ptr<Display, decltype(&XCloseDisplay)> m_display;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString penwick =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(PENWICK_BIN);
    const QString signIn = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(SIGNIN_BIN);
    const QString program = QFileInfo(penwick).absolutePath() + QStringLiteral("/penwick-app");
    MapWatch screen;
    if (!screen.ok() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "bench_app_handover: needs an X display and a session bus\n");
        return 1;
    }

    QTemporaryDir home;
    Keyboard keyboard;
    const QProcessEnvironment environment = penwick::bench::userEnvironment(home);
    std::vector<QByteArray> entries;
    for (const QString& entry : environment.toStringList())
        entries.push_back(entry.toLocal8Bit());
    std::vector<char*> spawned;
    for (QByteArray& entry : entries)
        spawned.push_back(entry.data());
    spawned.push_back(nullptr);

    QProcess signedIn;
    signedIn.setProcessEnvironment(environment);
    signedIn.start(signIn, {});
    if (!signedIn.waitForFinished(30000) || signedIn.exitCode() != 0) {
        std::fprintf(stderr, "bench_app_handover: could not sign in to the embedded backends\n");
        return 1;
    }
    // Ctrl+Alt+J runs the launcher's command, Ctrl+Alt+K the program's (Ctrl+Alt+F-keys switch
    // consoles).
    penwick::bench::OpenboxWithShortcuts desktop(
        environment, {{"C-A-j", penwick + QStringLiteral(" --toggle-helper")},
                      {"C-A-k", program + QStringLiteral(" --toggle-helper")}});
    if (!desktop.ok() || !keyboard.ok()) {
        std::fprintf(stderr, "bench_app_handover: openbox or XTest is missing\n");
        return 1;
    }
    // The application in front: a terminal, where the panel has nothing to capture.
    QProcess terminal;
    terminal.setProcessEnvironment(environment);
    terminal.start(QStringLiteral("xterm"),
                   {QStringLiteral("-T"), QStringLiteral("bench-terminal")});
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                  QStringLiteral("bench-terminal")});
    search.waitForFinished(10000);
    const QString terminalWindow = QString::fromUtf8(search.readAll()).trimmed();
    if (terminalWindow.isEmpty()) {
        std::fprintf(stderr, "bench_app_handover: the terminal did not start\n");
        return 1;
    }
    const auto focusTerminal = [&] {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"),
                                                      QStringLiteral("--sync"), terminalWindow});
    };
    const QString log = home.filePath(QStringLiteral("penwick.log"));
    const auto printLog = [&] {
        QFile file(log);
        if (qEnvironmentVariableIsSet("PENWICK_BENCH_LOG") && file.open(QIODevice::ReadOnly))
            std::fwrite(file.readAll().constData(), 1, size_t(file.size()), stderr);
    };
    QProcess running;
    running.setProcessEnvironment(environment);
    running.setProcessChannelMode(QProcess::MergedChannels);
    running.setStandardOutputFile(log);
    running.start(penwick, {});
    const bool ready = waitForLog(log, "Auth settled — configuring workspace & sync");
    // Warm-up: the panel's first opening, and the program's files in the page cache.
    const QByteArray launcher = penwick.toLocal8Bit();
    const QByteArray before = program.toLocal8Bit();
    focusTerminal();
    if (!ready || toggle(screen, launcher, spawned, true).panel < 0 ||
        toggle(screen, before, spawned, false).exited < 0) {
        std::fprintf(stderr, "bench_app_handover: the panel did not open\n");
        printLog();
        running.kill();
        running.waitForFinished();
        return 1;
    }
    std::vector<double> exited[2], panel[2], key[2];
    for (int round = 0; round < kRounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const QByteArray& command = which ? before : launcher;
            focusTerminal();
            const Command opened = toggle(screen, command, spawned, true);
            exited[which].push_back(opened.exited);
            panel[which].push_back(opened.panel);
            // Closed again the same way, so that the next round opens it.
            const Command closed = toggle(screen, command, spawned, false);
            exited[which].push_back(closed.exited);
            // The same through the desktop's shortcut.
            focusTerminal();
            const KeySym shortcut = which ? XK_k : XK_j;
            key[which].push_back(keyboard.shortcut(screen, shortcut, true));
            keyboard.shortcut(screen, shortcut, false);
        }
    }
    printLog();
    terminal.kill();
    terminal.waitForFinished();
    ::kill(pid_t(running.processId()), SIGTERM);
    if (!running.waitForFinished(15000))
        running.kill();

    std::printf("`--toggle-helper` beside a running Penwick, ms from spawning the command (from "
                "its shortcut's key), median of %d\n",
                kRounds);
    std::printf("  %-22s %9s %12s %7s   %s\n", "", "penwick", "penwick-app", "ratio", "goal");
    const auto row = [](const char* what, double now, double was, const char* goal) {
        std::printf("  %-22s %9.1f %12.1f %7.2f   %s\n", what, now, was, was > 0 ? now / was : 0.0,
                    goal);
    };
    row("command exited", median(exited[0]), median(exited[1]), "10 ms");
    row("panel mapped", median(panel[0]), median(panel[1]), "50 ms");
    row("key to panel mapped", median(key[0]), median(key[1]), "50 ms");
    return 0;
}
