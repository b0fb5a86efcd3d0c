// The helper panel as a user opens it over the programs they use, timed as the X server sees it:
// the real Penwick, signed in with 10,000 templates, on openbox's stock configuration, over an
// xterm, mousepad, LibreOffice Writer (GTK 3) and a Qt field, each with words selected. Three
// ways in: Penwick's shortcut (Ctrl+Alt+H, posted through XTest), a desktop shortcut running
// `penwick --toggle-helper` (Ctrl+Alt+J in openbox), and the Penwick menu's "Open HelperWick"
// from its own window, with the keyboard (Alt+P, Down, Down, Return). Each opening is timed from
// the last key to the panel's window mapped and to the keyboard focus in it; the first opening
// after a start apart from the later ones (medians of interleaved rounds).
//
// The floor, in the same rounds: a small Qt Widgets program that shows a window with a focused
// field on a key of the same kind (Ctrl+Alt+G, since Penwick holds Ctrl+Alt+H) over the same
// program, on a desktop shortcut (Ctrl+Alt+K) whose command hands "show" to it over a Unix
// socket, and from its own menu the same way.
//
//   bench_helper_programs [penwick]   (needs a display and a session bus: `make bench` gives them)
//   PENWICK_BENCH_LOG=1 prints the running Penwick's log at the end.

#include "expansion/PWHotkeyAction.h"
#include "expansion/PWHotkeyStore.h"
#include "expansion/PWKeyCombo.h"
#include "foundation/UserDefaults.h"
#include "platform/input/VirtualKeys.h"

#include "../app/PanelWatch.h"
#include "../app/ProgramBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using penwick::bench::median;
using penwick::bench::waitForLog;

namespace {

constexpr int kRounds = 7;
constexpr int kTemplates = 10000;
constexpr int kTimeoutMs = 15000;
// A person's keys come a while apart: what the last one set going has settled.
constexpr int kApartMs = 350;

struct Opening {
    double mapped = -1;
    double focused = -1;
};

// The panel mapped, then the keyboard focus in a panel-sized window other than the one that had
// it before the key.
class XScreen {
public:
    bool ok() const { return m_watch.ok(); }
    void drain() { m_watch.drain(); }
    xcb_window_t focus() { return m_watch.focus(); }
    Opening until(const QElapsedTimer& clock, xcb_window_t before) {
        Opening opening;
        opening.mapped = m_watch.until(true, clock);
        while (opening.mapped >= 0 && clock.elapsed() < kTimeoutMs) {
            const xcb_window_t now = m_watch.focus();
            if (now != before && now > XCB_INPUT_FOCUS_POINTER_ROOT && m_watch.isPanelSized(now)) {
                opening.focused = double(clock.nsecsElapsed()) / 1e6;
                break;
            }
            QThread::usleep(200);
        }
        return opening;
    }

private:
    penwick::bench::PanelWatch m_watch;
};

// Keys as a person presses them, posted through XTest: the modifiers down, the key down and up,
// the modifiers up; the clock starts at the last key's release.
class Keyboard {
public:
    Keyboard() : m_display(XOpenDisplay(nullptr), XCloseDisplay) {}
    bool ok() const {
        int event = 0, error = 0, major = 0, minor = 0;
        return m_display && XTestQueryExtension(m_display.get(), &event, &error, &major, &minor);
    }
    void chord(const std::vector<KeySym>& modifiers, KeySym key) {
        for (const KeySym modifier : modifiers)
            press(modifier, true);
        press(key, true);
        press(key, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            press(*it, false);
        XFlush(m_display.get());
    }

private:
    void press(KeySym key, bool down) {
        XTestFakeKeyEvent(m_display.get(), XKeysymToKeycode(m_display.get(), key), down, 0);
    }
    std::unique_ptr<Display, decltype(&XCloseDisplay)> m_display;
};

QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(timeoutMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString windowNamed(const QString& name) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        const QString found = run(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), name});
        if (!found.isEmpty())
            return found.section(QLatin1Char('\n'), 0, 0);
        QThread::msleep(200);
    }
    return {};
}

void activate(const QString& window) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    QThread::msleep(150);
}

void type(const QString& text) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void keys(const QString& chord) {
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), chord});
}

// A program the panel opens over: started on the user's folders, its window found by name, and
// words selected in it as the user selects them.
struct Target {
    QString name;
    std::unique_ptr<QProcess> process;
    QString window;
    std::function<void()> select;
};

// The small Qt program of the floor, on stdin and stdout.
class Floor {
public:
    Floor(const QString& program, const QStringList& arguments) {
        m_process.start(program, arguments);
        m_process.waitForReadyRead(10000);
        m_process.readAll();
    }
    ~Floor() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    void ask(const QByteArray& line) {
        m_process.write(line + '\n');
        m_process.waitForReadyRead(5000);
        m_process.readAll();
    }

private:
    QProcess m_process;
};

class Bench {
public:
    explicit Bench(XScreen& screen) : m_screen(screen) {}

    // The last key of `trigger` to the panel (or the floor's window) shown, from `window` (the
    // program in front; the focus there beforehand).
    Opening open(const QString& window, const std::function<void()>& trigger) {
        activate(window);
        QThread::msleep(kApartMs);
        const xcb_window_t before = m_screen.focus();
        m_screen.drain();
        QElapsedTimer clock;
        trigger();
        clock.start();
        return m_screen.until(clock, before);
    }

private:
    XScreen& m_screen;
};

void printRow(const char* what, const std::vector<double>& mapped,
              const std::vector<double>& focused, const std::vector<double>& floorMapped,
              const std::vector<double>& floorFocused) {
    const double m = median(mapped), f = median(focused), fm = median(floorMapped),
                 ff = median(floorFocused);
    std::printf("  %-28s %8.1f %8.1f %9.1f %9.1f %7.2f %7.2f\n", what, m, f, fm, ff,
                fm > 0 ? m / fm : 0.0, ff > 0 ? f / ff : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString penwick =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(PENWICK_BIN);
    XScreen screen;
    Keyboard keyboard;
    if (!screen.ok() || !keyboard.ok() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "bench_helper_programs: needs an X display with XTest and a session "
                             "bus\n");
        return 1;
    }
    QTemporaryDir home;
    const QProcessEnvironment environment = penwick::bench::userEnvironment(home);
    // Penwick's shortcut: Ctrl+Alt+H, since openbox holds Alt+Space.
    QDir().mkpath(home.filePath(QStringLiteral("config/Penwick")));
    {
        penwick::UserDefaults preferences(
            home.filePath(QStringLiteral("config/Penwick/preferences.json")));
        const penwick::PWKeyCombo combo{qint64(penwick::VirtualKey::H),
                                        penwick::PWKeyCombo::Command | penwick::PWKeyCombo::Option};
        preferences.setValue(penwick::PWHotkeyStore::DefaultsKey,
                             QVariantMap{{penwick::PWHotkeyActions::rawValue(
                                              penwick::PWHotkeyAction::toggleHelperWick),
                                          QString::fromUtf8(combo.toJson())}});
        preferences.flush();
    }
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(SIGNIN_BIN), {});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        std::fprintf(stderr, "bench_helper_programs: could not sign in to the embedded backends\n");
        return 1;
    }
    const QString log = home.filePath(QStringLiteral("penwick.log"));
    // One start makes the starter library; the rest of the 10,000 are added while it is off.
    const auto startPenwick = [&](QProcess& running) {
        running.setProcessEnvironment(environment);
        running.setProcessChannelMode(QProcess::MergedChannels);
        running.setStandardOutputFile(log, QIODevice::Append);
        running.start(penwick, {});
    };
    const auto stopPenwick = [](QProcess& running) {
        ::kill(pid_t(running.processId()), SIGTERM);
        if (!running.waitForFinished(15000))
            running.kill();
    };
    {
        QProcess first;
        startPenwick(first);
        const bool seeded =
            waitForLog(log, "HelperWick built ahead of its first opening", 1, 90000);
        stopPenwick(first);
        const QString store = home.filePath(QStringLiteral("data/Penwick/penwick.store"));
        tool.start(QStringLiteral(GROW_BIN), {store, QString::number(kTemplates - 4)});
        if (!seeded || !tool.waitForFinished(120000) || tool.exitCode() != 0) {
            std::fprintf(stderr, "bench_helper_programs: the library could not be made\n");
            return 1;
        }
    }
    const QString floorSocket = home.filePath(QStringLiteral("hotkey-window.socket"));
    penwick::bench::OpenboxWithShortcuts desktop(
        environment, {{"C-A-j", penwick + QStringLiteral(" --toggle-helper")},
                      {"C-A-k", QStringLiteral(SHOW_COMMAND " ") + floorSocket}});
    if (!desktop.ok()) {
        std::fprintf(stderr, "bench_helper_programs: openbox did not start\n");
        return 1;
    }

    // The programs, each with words selected.
    std::vector<Target> targets;
    const auto start = [&](const QString& name, const QString& program, const QStringList& args,
                           const QString& title, std::function<void(const QString&)> select) {
        Target target;
        target.name = name;
        target.process = std::make_unique<QProcess>();
        target.process->setProcessEnvironment(environment);
        target.process->start(program, args);
        target.window = windowNamed(title);
        const QString window = target.window;
        target.select = [select, window] { select(window); };
        targets.push_back(std::move(target));
    };
    start(QStringLiteral("xterm"), QStringLiteral("xterm"),
          {QStringLiteral("-T"), QStringLiteral("bench-xterm")}, QStringLiteral("bench-xterm"),
          [](const QString& window) {
              activate(window);
              run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                   QStringLiteral("12"), QStringLiteral("8")});
              run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--repeat"),
                                              QStringLiteral("3"), QStringLiteral("1")});
          });
    QFile(home.filePath(QStringLiteral("mousepad.txt"))).open(QIODevice::WriteOnly);
    start(QStringLiteral("mousepad"), QStringLiteral("mousepad"),
          {home.filePath(QStringLiteral("mousepad.txt"))}, QStringLiteral("mousepad.txt"),
          [](const QString& window) {
              activate(window);
              keys(QStringLiteral("ctrl+a"));
          });
    QFile document(home.filePath(QStringLiteral("writer.fodt")));
    if (document.open(QIODevice::WriteOnly))
        document.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text><text:p>Thanks for your order, it is on its way.</text:p></office:text></office:body>
</office:document>
)");
    document.close();
    {
        QProcessEnvironment gtk = environment;
        gtk.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3"));
        Target writer;
        writer.name = QStringLiteral("Writer");
        writer.process = std::make_unique<QProcess>();
        writer.process->setProcessEnvironment(gtk);
        writer.process->start(QStringLiteral("lowriter"),
                              {QStringLiteral("--norestore"), document.fileName()});
        writer.window = windowNamed(QStringLiteral("writer.fodt"));
        // Its tip at the first start goes as a user closes it.
        QThread::msleep(3000);
        keys(QStringLiteral("Escape"));
        const QString window = writer.window;
        writer.select = [window] {
            activate(window);
            keys(QStringLiteral("ctrl+a"));
        };
        targets.push_back(std::move(writer));
    }
    start(QStringLiteral("a Qt field"), QStringLiteral(TEXT_FIELD_HELPER),
          {QStringLiteral("--line")}, QStringLiteral("Text field helper"),
          [](const QString& window) {
              activate(window);
              keys(QStringLiteral("End"));
              keys(QStringLiteral("shift+Home"));
          });
    // The words to select, typed once.
    activate(targets[3].window);
    type(QStringLiteral("Thanks for your order"));
    activate(targets[1].window);
    type(QStringLiteral("Thanks for your order, it is on its way."));
    activate(targets[0].window);
    type(QStringLiteral("echo thanks for your order\n"));
    for (const Target& target : targets) {
        if (target.window.isEmpty()) {
            std::fprintf(stderr, "bench_helper_programs: %s did not start\n",
                         qPrintable(target.name));
            return 1;
        }
    }

    Floor onKey(QStringLiteral(HOTKEY_WINDOW),
                {QStringLiteral("--ctrl-alt-g"), QStringLiteral("--listen"), floorSocket});
    onKey.ask("grab");
    Floor onMenu(QStringLiteral(HOTKEY_WINDOW), {QStringLiteral("--menu")});
    const QString floorMenus = windowNamed(QStringLiteral("Hotkey window menus"));

    Bench bench(screen);
    const auto hotkey = [&] { keyboard.chord({XK_Control_L, XK_Alt_L}, XK_h); };
    const auto command = [&] { keyboard.chord({XK_Control_L, XK_Alt_L}, XK_j); };
    const auto floorKey = [&] { keyboard.chord({XK_Control_L, XK_Alt_L}, XK_g); };
    const auto floorCommand = [&] { keyboard.chord({XK_Control_L, XK_Alt_L}, XK_k); };
    // Alt+P opens the menu on its first item; two Downs reach the item, past its separator.
    const auto menuWay = [&] {
        keyboard.chord({XK_Alt_L}, XK_p);
        QThread::msleep(250);
        keyboard.chord({}, XK_Down);
        keyboard.chord({}, XK_Down);
        QThread::msleep(150);
        keyboard.chord({}, XK_Return);
    };
    const auto closePanel = [&] {
        keys(QStringLiteral("Escape"));
        QThread::msleep(250);
    };

    struct Row {
        std::vector<double> mapped, focused, floorMapped, floorFocused;
    };
    std::map<QString, Row> rows;
    std::map<QString, Opening> first;
    std::vector<double> firstFloorMapped, firstFloorFocused;
    const char* kinds[] = {"key", "command", "menu"};
    bool failed = false;
    for (const char* kind : kinds) {
        QProcess running;
        startPenwick(running);
        if (!waitForLog(log, "HelperWick built ahead of its first opening",
                        QByteArray(kind) == "key"       ? 2
                        : QByteArray(kind) == "command" ? 3
                                                        : 4)) {
            std::fprintf(stderr, "bench_helper_programs: Penwick did not get ready\n");
            failed = true;
            stopPenwick(running);
            break;
        }
        const QString penwickWindow = windowNamed(QStringLiteral("^Penwick$"));
        const QString way = QString::fromLatin1(kind);
        const auto trigger = way == QLatin1String("key")       ? std::function<void()>(hotkey)
                             : way == QLatin1String("command") ? std::function<void()>(command)
                                                               : std::function<void()>(menuWay);
        // The first opening after the start, over the terminal (the menu: over Penwick itself).
        targets[0].select();
        first[way] =
            bench.open(way == QLatin1String("menu") ? penwickWindow : targets[0].window, trigger);
        closePanel();
        for (int round = 0; round < kRounds; ++round) {
            if (way == QLatin1String("menu")) {
                Row& row = rows[QStringLiteral("menu, over Penwick")];
                const Opening opening = bench.open(penwickWindow, trigger);
                closePanel();
                const Opening floor = bench.open(floorMenus, menuWay);
                onMenu.ask("hide");
                row.mapped.push_back(opening.mapped);
                row.focused.push_back(opening.focused);
                row.floorMapped.push_back(floor.mapped);
                row.floorFocused.push_back(floor.focused);
                continue;
            }
            for (Target& target : targets) {
                target.select();
                const Opening opening = bench.open(target.window, trigger);
                closePanel();
                target.select();
                const Opening floor =
                    bench.open(target.window, way == QLatin1String("command")
                                                  ? std::function<void()>(floorCommand)
                                                  : std::function<void()>(floorKey));
                onKey.ask("hide");
                Row& row = rows[way + QStringLiteral(", over ") + target.name];
                row.mapped.push_back(opening.mapped);
                row.focused.push_back(opening.focused);
                row.floorMapped.push_back(floor.mapped);
                row.floorFocused.push_back(floor.focused);
            }
        }
        stopPenwick(running);
    }
    if (qEnvironmentVariableIsSet("PENWICK_BENCH_LOG")) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            std::fwrite(file.readAll().constData(), 1, size_t(file.size()), stderr);
    }
    for (Target& target : targets) {
        target.process->kill();
        target.process->waitForFinished(3000);
    }
    if (failed)
        return 1;

    std::printf("The helper panel shown over the programs a user has open, %d templates, ms from "
                "the last key (median of %d rounds); the floor: a small Qt program showing a "
                "window with a focused field on a key of the same kind (on a shortcut's command "
                "handed to it over a socket; from its own menu)\n",
                kTemplates, kRounds);
    std::printf("  %-28s %8s %8s %9s %9s %7s %7s   goal 50 ms, 2x\n", "", "mapped", "focused",
                "floor map", "floor foc", "ratio", "ratio");
    for (const auto& [kind, opening] : first)
        std::printf("  first opening, %-13s %8.1f %8.1f\n", qPrintable(kind), opening.mapped,
                    opening.focused);
    for (const auto& [name, row] : rows)
        printRow(qPrintable(name), row.mapped, row.focused, row.floorMapped, row.floorFocused);
    return 0;
}
