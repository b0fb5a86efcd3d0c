// Start-up and idle memory of Penwick beside a bare Qt Widgets window measured the same way in the
// same run, as the X server sees them: an X client of its own watches the screen's top-level
// windows (MapNotify) and what is drawn into them (DAMAGE), so no program's own log line counts.
//
//   mapped     process start to the main window mapped
//   painted    to the first drawing into it
//   settled    to the last large drawing before the window stays still (the library painted)
//   --version  `penwick --version` to its exit
//   idle PSS   the whole process tree 35 s after the main window was closed (Penwick keeps
//              running), beside the bare window's process showing its window. The web editor's
//              engine, which outlives the window by a few minutes, is let go after 2 s here
//              (PENWICK_WEB_ENGINE_RELEASE_SECONDS), so the figure is the everyday background
//              state without waiting for it. Its anonymous part is given beside it: the shared
//              libraries' part moves with what else on the machine maps them
//
// Three returning users' profiles: signed out (the sign-in screen), signed in (the seeded
// library), and signed in with 10,005 templates. Medians of rounds that take turns between the
// profiles, each start followed by one of the bare window, after one warm-up of each profile
// (which creates and seeds it); the idle memory comes from rounds of its own after those. Needs a
// display and a session bus, as a desktop session has; without them it runs itself again under
// xvfb-run and dbus-run-session.
//
//   bench_app_startup [--no-idle | --idle] [--frames] [penwick] [floor]
//                                                          (defaults: this build's binaries)
//
// --no-idle leaves out the idle memory (and its minutes of waiting): the start-up rows only.
// --frames prints, for each profile's last round, when each large drawing came and its size:
// the screens a start went through before it settled.
// --idle measures only the idle memory at 10,005 templates, and prints where it goes: the tree's
// PSS by mapping and the main process's threads. Beside each idle PSS stands the tree's RSS, the
// most a machine where no other program maps the same libraries would show.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include "ProgramBench.h"
#include "support/ProcessTree.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using penwick::bench::median;

constexpr int kRounds = 7;
// Rounds that also measure the idle memory, which waits kIdleMs each.
constexpr int kIdleRounds = 3;
constexpr int kIdleMs = 35000;
constexpr int kVersionRuns = 21;
// A drawing at least this large (in pixels) is part of the screen being built, not a caret blink.
constexpr int kLargeDrawing = 64 * 64;
// The window counts as settled once no large drawing came for this long.
constexpr int kQuietMs = 700;
constexpr int kTimeoutMs = 30000;

struct Times {
    double mapped = -1;
    double painted = -1;
    double settled = -1;
    // Each large drawing's time and pixels, for the breakdown.
    std::vector<std::pair<double, int>> drawings;
};

// An X connection that reports the first large top-level window mapped after start() and the
// drawing into it.
class ScreenWatcher {
public:
    ScreenWatcher() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        m_damageEvent = damage->first_event;
        free(xcb_damage_query_version_reply(m_connection,
                                            xcb_damage_query_version(m_connection, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~ScreenWatcher() { xcb_disconnect(m_connection); }
    bool ok() const { return m_ok; }

    // Forgets what earlier programs' windows did.
    void drain() {
        xcb_flush(m_connection);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            free(event);
    }

    // Watches from now on; `clock` was started with the process.
    Times watch(const QElapsedTimer& clock, const std::function<bool()>& running,
                xcb_window_t* window) {
        Times times;
        xcb_window_t main = XCB_NONE;
        double lastLarge = -1;
        while (clock.elapsed() < kTimeoutMs) {
            if (times.painted >= 0 && clock.elapsed() - lastLarge > kQuietMs)
                break;
            if (!running())
                break;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const double at = clock.nsecsElapsed() / 1e6;
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    if (created->parent == m_root) {
                        const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
                        xcb_damage_create(m_connection, damage, created->window,
                                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                        xcb_flush(m_connection);
                    }
                } else if (type == XCB_MAP_NOTIFY && main == XCB_NONE) {
                    const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (large(mapped->window)) {
                        main = mapped->window;
                        times.mapped = at;
                    }
                } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
                    const auto* drawn = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    if (main != XCB_NONE && drawn->drawable == main) {
                        if (times.painted < 0)
                            times.painted = at;
                        const int area = drawn->area.width * drawn->area.height;
                        if (area >= kLargeDrawing) {
                            lastLarge = at;
                            times.settled = at;
                            times.drawings.emplace_back(at, area);
                        }
                    }
                }
                free(event);
            }
        }
        if (window)
            *window = main;
        return times;
    }

    // Closes `window` as a window manager's close button does.
    void close(xcb_window_t window) {
        const xcb_atom_t protocols = atom("WM_PROTOCOLS");
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, false, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

private:
    bool large(xcb_window_t window) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        const bool result = geometry && geometry->width >= 400 && geometry->height >= 300;
        free(geometry);
        return result;
    }
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        free(reply);
        return result;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    uint8_t m_damageEvent = 0;
    bool m_ok = false;
};

// The process's proportional set size and that of every descendant, in MB, and how many of them
// are web-engine processes.
struct TreeMemory {
    double pssMB = 0;
    // Its private part: what other programs mapping the same libraries do not change.
    double anonMB = 0;
    // Every resident page in full: the PSS of a machine where nothing else maps its libraries.
    double rssMB = 0;
    int processes = 0;
    int webEngine = 0;
};

TreeMemory treeMemory(qint64 root) {
    TreeMemory memory;
    for (const qint64 pid : penwick::test::processTree(root)) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        ++memory.processes;
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:"))
                memory.pssMB += line.mid(4).trimmed().split(' ').first().toDouble() / 1024;
            else if (line.startsWith("Rss:"))
                memory.rssMB += line.mid(4).trimmed().split(' ').first().toDouble() / 1024;
            else if (line.startsWith("Pss_Anon:"))
                memory.anonMB += line.mid(9).trimmed().split(' ').first().toDouble() / 1024;
        }
        if (penwick::test::isWebEngineProcess(pid))
            ++memory.webEngine;
    }
    return memory;
}

// The tree's PSS by what is mapped (a file, or the kind of anonymous memory), largest first: where
// the idle figure goes.
struct Mapping {
    QString name;
    double pssMB = 0;
    double anonMB = 0;
};

std::vector<Mapping> treeMappings(qint64 root) {
    QHash<QString, Mapping> byName;
    for (const qint64 pid : penwick::test::processTree(root)) {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
        if (!smaps.open(QIODevice::ReadOnly))
            continue;
        Mapping* current = nullptr;
        for (const QByteArray& line : smaps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // A mapping's header starts with its address range; its fields end in a colon.
            if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
                QString name = fields.size() > 5 ? QString::fromLocal8Bit(fields.mid(5).join(' '))
                                                 : QStringLiteral("[anonymous]");
                if (name.startsWith(QLatin1String("[stack:")))
                    name = QStringLiteral("[stack]");
                current = &byName[name];
                current->name = name;
            } else if (current && fields.size() >= 2) {
                const double mb = fields[1].toDouble() / 1024;
                if (fields[0] == "Pss:")
                    current->pssMB += mb;
                else if (fields[0] == "Anonymous:")
                    current->anonMB += mb;
            }
        }
    }
    std::vector<Mapping> mappings(byName.begin(), byName.end());
    std::sort(mappings.begin(), mappings.end(),
              [](const Mapping& a, const Mapping& b) { return a.pssMB > b.pssMB; });
    return mappings;
}

// Threads of the process itself (their stacks are anonymous memory each).
int threadCount(qint64 pid) {
    return QDir(QStringLiteral("/proc/%1/task").arg(pid))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

struct Run {
    Times times;
    std::optional<TreeMemory> idle;
    std::vector<Mapping> mappings;
    int threads = 0;
};

// Starts `program`, watches its window to settled, then (with `closeForIdle`) closes the window
// and measures the tree once it has been idle for a while; ends the program with SIGTERM.
Run runOnce(ScreenWatcher& screen, const QString& program, const QProcessEnvironment& environment,
            bool closeForIdle, bool measureIdle, int idleMs = kIdleMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    screen.drain();
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    xcb_window_t window = XCB_NONE;
    Run run;
    run.times = screen.watch(
        clock, [&] { return process.state() != QProcess::NotRunning; }, &window);
    if (measureIdle && window != XCB_NONE) {
        if (closeForIdle)
            screen.close(window);
        // What runs a moment after start (and after the window closed) has run by then, and so
        // has a sweep of the background indexers, which read the whole library every 30 s.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < idleMs)
            process.waitForFinished(100);
        run.idle = treeMemory(process.processId());
        run.mappings = treeMappings(process.processId());
        run.threads = threadCount(process.processId());
    }
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
    }
    return run;
}

// Milliseconds from spawning `program --version` to its exit.
double versionTime(const QByteArray& program) {
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--version"),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return clock.nsecsElapsed() / 1e6;
}

void row(const QString& what, double penwick, double floor, const char* goal) {
    std::printf("  %-38s %9.1f %9.1f %7.2f   %s\n", qPrintable(what), penwick, floor,
                floor > 0 ? penwick / floor : 0.0, goal);
}

// One program's figures over the rounds of one profile.
struct Series {
    std::vector<double> mapped, painted, settled, pss, anon, rss;
    std::vector<std::pair<double, int>> lastDrawings;
    TreeMemory idle;
    std::vector<Mapping> mappings;
    int threads = 0;
    void add(const Run& run) {
        mapped.push_back(run.times.mapped);
        painted.push_back(run.times.painted);
        settled.push_back(run.times.settled);
        lastDrawings = run.times.drawings;
        addIdle(run);
    }
    // Only the idle memory of `run`: its start is not counted.
    void addIdle(const Run& run) {
        if (run.idle) {
            pss.push_back(run.idle->pssMB);
            anon.push_back(run.idle->anonMB);
            rss.push_back(run.idle->rssMB);
            idle = *run.idle;
            mappings = run.mappings;
            threads = run.threads;
        }
    }
};

struct Profile {
    const char* name;
    QProcessEnvironment environment;
    bool measureIdle = false;
    Series penwick;
    Series floor;
};

void printIdle(const Profile& profile, bool withGoal) {
    row(QStringLiteral("PSS, %1").arg(QLatin1String(profile.name)), median(profile.penwick.pss),
        median(profile.floor.pss), withGoal ? "80 MB" : "");
    std::printf("    penwick: %d processes, %d of the web engine, %d threads; anonymous PSS %.1f "
                "MB (bare Qt %.1f MB); RSS %.1f MB (bare Qt %.1f MB)\n",
                profile.penwick.idle.processes, profile.penwick.idle.webEngine,
                profile.penwick.threads, median(profile.penwick.anon), median(profile.floor.anon),
                median(profile.penwick.rss), median(profile.floor.rss));
}

// The drawings of one start, those less than a millisecond apart as one frame: what the screen
// went through before it settled.
void printDrawings(const char* name, const std::vector<std::pair<double, int>>& drawings) {
    std::printf("  %-18s", name);
    for (std::size_t i = 0; i < drawings.size();) {
        const double at = drawings[i].first;
        long long pixels = 0;
        for (; i < drawings.size() && drawings[i].first - at < 1.0; ++i)
            pixels += drawings[i].second;
        std::printf(" %.1f (%lld)", at, pixels / 1000);
    }
    std::printf("\n");
}

// The last idle round's largest mappings.
void printMappings(const Series& series) {
    constexpr std::size_t kShown = 25;
    std::printf("largest mappings of the last idle round (MB)\n  %8s %8s  %s\n", "PSS", "anon",
                "mapping");
    for (std::size_t i = 0; i < std::min(kShown, series.mappings.size()); ++i) {
        const Mapping& mapping = series.mappings[i];
        std::printf("  %8.2f %8.2f  %s\n", mapping.pssMB, mapping.anonMB, qPrintable(mapping.name));
    }
}

// The environment of a user whose folders lie under `home`; the web engine let go soon after
// the window closes, so the idle figure is the background's.
QProcessEnvironment profileEnvironment(const QString& home) {
    QProcessEnvironment environment = penwick::bench::userEnvironment(home);
    environment.insert(QStringLiteral("PENWICK_WEB_ENGINE_RELEASE_SECONDS"), QStringLiteral("2"));
    return environment;
}

// Runs a profile tool to its end; whether it succeeded.
bool runTool(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool bus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    if (!display || !bus) {
        std::vector<char*> args;
        if (!display) {
            for (const char* arg : {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"}) {
                args.push_back(const_cast<char*>(arg));
            }
        }
        if (!bus) {
            args.push_back(const_cast<char*>("dbus-run-session"));
            args.push_back(const_cast<char*>("--"));
        }
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        ::execvp(args.front(), args.data());
        std::perror(args.front());
        return 1;
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool measureIdle = !arguments.removeAll(QStringLiteral("--no-idle"));
    const bool idleOnly = arguments.removeAll(QStringLiteral("--idle")) > 0;
    const bool showFrames = arguments.removeAll(QStringLiteral("--frames")) > 0;
    const QString penwick = arguments.value(0, QStringLiteral(PENWICK_BIN));
    const QString floor = arguments.value(1, QStringLiteral(FLOOR_BIN));
    ScreenWatcher screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "bench_app_startup: no X display with the DAMAGE extension\n");
        return 1;
    }

    // Each profile's own folders, kept across runs as a returning user's are.
    QTemporaryDir homes;
    std::vector<Profile> profiles;
    for (const char* name : {"signed out", "signed in", "10,005 templates"})
        profiles.push_back({name, profileEnvironment(homes.filePath(QString::fromLatin1(name)))});
    profiles[2].measureIdle = profiles[0].measureIdle = measureIdle;

    // Warm-up: the profile is made, signed in where it says, grown, and the once-only notices
    // have been said.
    const auto warmUp = [&](const Profile& profile) {
        return runOnce(screen, penwick, profile.environment, true, true, 5000).times.painted >= 0;
    };
    bool ready = warmUp(profiles[0]) &&
                 runOnce(screen, floor, profiles[0].environment, false, false).times.painted >= 0;
    for (int which = idleOnly ? 2 : 1; ready && which < 3; ++which) {
        ready = runTool(QStringLiteral(SIGNIN_BIN), {}, profiles[which].environment) &&
                warmUp(profiles[which]);
    }
    ready = ready &&
            runTool(QStringLiteral(GROW_BIN),
                    {profiles[2].environment.value(QStringLiteral("XDG_DATA_HOME")) +
                         QStringLiteral("/Penwick/penwick.store"),
                     QStringLiteral("10000")},
                    profiles[2].environment) &&
            warmUp(profiles[2]);
    if (!ready) {
        std::fprintf(stderr, "bench_app_startup: a profile could not be made, or a window was "
                             "never painted\n");
        return 1;
    }
    if (idleOnly) {
        Profile& profile = profiles[2];
        for (int round = 0; round < kIdleRounds; ++round) {
            profile.penwick.addIdle(runOnce(screen, penwick, profile.environment, true, true));
            profile.floor.addIdle(runOnce(screen, floor, profile.environment, false, true));
        }
        printIdle(profile, true);
        printMappings(profile.penwick);
        return 0;
    }
    for (int round = 0; round < kRounds; ++round) {
        for (Profile& profile : profiles) {
            profile.penwick.add(runOnce(screen, penwick, profile.environment, true, false));
            profile.floor.add(runOnce(screen, floor, profile.environment, false, false));
        }
    }
    // The idle memory in rounds of its own: a start that follows a long idle wait is slower than
    // one that follows a start, and the rounds above must give Penwick and its floor the same.
    for (int round = 0; measureIdle && round < kIdleRounds; ++round) {
        for (Profile& profile : profiles) {
            if (!profile.measureIdle)
                continue;
            profile.penwick.addIdle(runOnce(screen, penwick, profile.environment, true, true));
            profile.floor.addIdle(runOnce(screen, floor, profile.environment, false, true));
        }
    }
    std::vector<double> version;
    for (int i = 0; i < kVersionRuns; ++i)
        version.push_back(versionTime(penwick.toLocal8Bit()));

    std::printf("start-up as the X server saw it, ms from process start, median of %d rounds\n",
                kRounds);
    std::printf("  %-38s %9s %9s %7s   %s\n", "", "penwick", "bare Qt", "ratio", "goal");
    const auto rows = [&](const char* what, const char* goal, auto field) {
        for (const Profile& profile : profiles) {
            row(QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(profile.name)),
                median(profile.penwick.*field), median(profile.floor.*field), goal);
        }
    };
    rows("main window mapped", "within 1.5", &Series::mapped);
    rows("first painted", "", &Series::painted);
    rows("settled (library)", "within 2", &Series::settled);
    std::printf("penwick --version, median of %d: %.1f ms (goal: 10 ms)\n", kVersionRuns,
                median(version));
    if (showFrames) {
        std::printf("the last round's large drawings into the main window, ms (kilopixels)\n");
        for (const Profile& profile : profiles)
            printDrawings(profile.name, profile.penwick.lastDrawings);
    }
    if (!measureIdle)
        return 0;
    std::printf("idle PSS of the process tree (MB, median of %d; Penwick %d s after its window "
                "closed, the web engine let go)\n",
                kIdleRounds, kIdleMs / 1000);
    for (const Profile& profile : profiles) {
        if (profile.measureIdle)
            printIdle(profile, &profile == &profiles[2]);
    }
    return 0;
}
