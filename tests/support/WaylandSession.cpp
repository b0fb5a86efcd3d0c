#include "support/WaylandSession.h"

#include "support/X11TestUtil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace penwick::test {

namespace {

constexpr const char* kDesktopUser = "penwick-desktop";
constexpr const char* kFolderPrefix = "penwick-wayland-";
// How long a held chord's modifiers lead and trail its key: longer than the input method's round
// trip on a loaded machine, as short as a hand's.
constexpr int kChordHoldMs = 150;
constexpr int kStartTimeoutMs = 30000;
// How often an engine switch is asked for, how long each ask may take (the daemon waits far
// longer for an engine's program that ended) and how long its result is waited for.
constexpr int kEngineSwitchAttempts = 5;
constexpr int kEngineSwitchAskMs = 5000;
constexpr int kEngineSwitchSettleMs = 3000;
constexpr int kEngineAskIntervalMs = 100;
// How many times the session starts an aborted IBus daemon again.
constexpr int kIbusRestarts = 3;

// Who runs the compositor: the current user, or when that is root (whom sway refuses) the
// desktop user, made on first use. Parallel suites make it under one lock.
struct DesktopUser {
    uid_t uid = 0;
    gid_t gid = 0;
    bool switched = false;
};

std::optional<DesktopUser> desktopUser(QString* why) {
    if (::geteuid() != 0)
        return DesktopUser{::geteuid(), ::getegid(), false};
    if (!::getpwnam(kDesktopUser)) {
        QProcess add;
        add.setProcessChannelMode(QProcess::MergedChannels);
        add.start(QStringLiteral("flock"),
                  {QDir::tempPath() + QStringLiteral("/penwick-desktop-user.lock"),
                   QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("getent passwd %1 >/dev/null || useradd --system --user-group "
                                  "--no-create-home --home-dir /nonexistent --shell "
                                  "/usr/sbin/nologin %1")
                       .arg(QLatin1String(kDesktopUser))});
        add.waitForFinished(30000);
        if (add.exitCode() != 0)
            *why = QStringLiteral("could not add the user %1: %2")
                       .arg(QLatin1String(kDesktopUser), QString::fromLocal8Bit(add.readAll()));
    }
    const passwd* user = ::getpwnam(kDesktopUser);
    if (!user) {
        if (why->isEmpty())
            *why = QStringLiteral("no user %1").arg(QLatin1String(kDesktopUser));
        return std::nullopt;
    }
    return DesktopUser{user->pw_uid, user->pw_gid, true};
}

// Folders a session of a process that is gone left behind: a test that crashed cannot remove
// its own.
void removeStaleFolders() {
    QDir temp(QDir::tempPath());
    for (const QString& name :
         temp.entryList({QLatin1String(kFolderPrefix) + '*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 pid = name.mid(int(qstrlen(kFolderPrefix))).section('-', 0, 0).toLongLong();
        if (pid > 0 && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
            QDir(temp.filePath(name)).removeRecursively();
    }
}

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Whether XWayland's root window names the IBus XIM server among its input methods.
bool ximServerRuns(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        auto* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, 11, "XIM_SERVERS"), nullptr);
        auto* property =
            atom && atom->atom
                ? xcb_get_property_reply(
                      connection,
                      xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_ATOM, 0, 64),
                      nullptr)
                : nullptr;
        if (property) {
            const auto* servers = static_cast<const xcb_atom_t*>(xcb_get_property_value(property));
            const int count = xcb_get_property_value_length(property) / int(sizeof(xcb_atom_t));
            for (int i = 0; i < count && !found; ++i) {
                auto* name = xcb_get_atom_name_reply(
                    connection, xcb_get_atom_name(connection, servers[i]), nullptr);
                if (name) {
                    found = QByteArray(xcb_get_atom_name_name(name),
                                       xcb_get_atom_name_name_length(name)) == "@server=ibus";
                    std::free(name);
                }
            }
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return found;
}

void collectWindows(const QJsonObject& node, std::vector<SessionWindow>* windows,
                    std::optional<SessionWindow>* focused) {
    const bool isWindow =
        node.contains(QLatin1String("pid")) &&
        (node.value(QLatin1String("type")).toString() == QLatin1String("con") ||
         node.value(QLatin1String("type")).toString() == QLatin1String("floating_con"));
    if (isWindow) {
        SessionWindow window;
        window.xwayland =
            node.value(QLatin1String("shell")).toString() == QLatin1String("xwayland");
        window.appId = window.xwayland ? node.value(QLatin1String("window_properties"))
                                             .toObject()
                                             .value(QLatin1String("class"))
                                             .toString()
                                       : node.value(QLatin1String("app_id")).toString();
        window.title = node.value(QLatin1String("name")).toString();
        window.processId = node.value(QLatin1String("pid")).toInteger();
        const QJsonObject rect = node.value(QLatin1String("rect")).toObject();
        window.rect =
            QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                  rect.value(QLatin1String("width")).toInt(),
                  rect.value(QLatin1String("height")).toInt());
        windows->push_back(window);
        if (node.value(QLatin1String("focused")).toBool())
            *focused = window;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            collectWindows(child.toObject(), windows, focused);
    }
}

} // namespace

// A program of the session's: its own process group (so that what it starts ends with it),
// killed with the test process should that die first, and optionally run as another user. What
// it prints goes to a log in the session's folder.
class WaylandSession::Process {
public:
    Process(QString name, const QString& log) : m_name(std::move(name)), m_log(log) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(log);
    }
    // For a program whose answers the session reads.
    Process(QString name) : m_name(std::move(name)) {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~Process() { stop(); }

    void start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment, std::optional<DesktopUser> user = {}) {
        m_process.setProcessEnvironment(environment);
        const pid_t parent = ::getpid();
        const bool switchUser = user && user->switched;
        const uid_t uid = user ? user->uid : 0;
        const gid_t gid = user ? user->gid : 0;
        m_process.setChildProcessModifier([=] {
            ::setpgid(0, 0);
            if (switchUser &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
                ::_exit(126);
            // Set after the user changes, which clears it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(126);
        });
        m_process.start(program, arguments);
        m_process.waitForStarted(10000);
        m_group = pid_t(m_process.processId());
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    void stop() {
        if (m_group <= 0)
            return;
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(-m_group, SIGTERM);
            if (!m_process.waitForFinished(3000)) {
                ::kill(-m_group, SIGKILL);
                m_process.waitForFinished(3000);
            }
        }
        // What it started and left in its group, also after it ended by itself.
        ::kill(-m_group, SIGKILL);
        m_group = 0;
    }
    QProcess& process() { return m_process; }
    const QProcess& process() const { return m_process; }
    const QString& name() const { return m_name; }
    // The end of what it printed, for a failure's message.
    QString output() const {
        const QString text = m_log.isEmpty() ? QString() : readAll(m_log);
        return text.right(2000);
    }

private:
    QString m_name;
    QString m_log;
    QProcess m_process;
    pid_t m_group = 0;
};

WaylandSession::WaylandSession(const WaylandSessionOptions& options) : m_options(options) {
    start();
}

WaylandSession::~WaylandSession() {
    if (m_input && m_input->running())
        m_input->process().write("quit\n");
    for (const auto& owner : m_clipboardOwners) {
        owner->terminate();
        owner->waitForFinished(3000);
    }
    m_clipboardOwners.clear();
    // Last started, first ended: the programs before the compositor, the buses last.
    while (!m_processes.empty())
        m_processes.pop_back();
    // PENWICK_KEEP_WAYLAND_SESSION keeps the session's folder, its logs among it, for a look
    // after a failure.
    if (m_root && qEnvironmentVariableIsSet("PENWICK_KEEP_WAYLAND_SESSION")) {
        // Under a name that later sessions do not sweep away.
        m_root->setAutoRemove(false);
        const QString kept = m_root->path().replace(QLatin1String(kFolderPrefix),
                                                    QLatin1String("penwick-wayland-kept-"));
        QDir().rename(m_root->path(), kept);
        qInfo("The Wayland session's folder is kept: %s", qPrintable(kept));
    } else if (m_root) {
        m_root->remove();
    }
}

QString WaylandSession::compositorName(Compositor compositor) {
    switch (compositor) {
    case Compositor::Sway:
        return QStringLiteral("sway");
    case Compositor::KWin:
        return QStringLiteral("kwin_wayland");
    case Compositor::GnomeShell:
        return QStringLiteral("gnome-shell");
    }
    return {};
}

bool WaylandSession::isRunning() const {
    if (!m_failure.isEmpty() || !m_compositor || !m_input)
        return false;
    for (const auto& process : m_processes) {
        if (!process->running())
            return false;
    }
    return true;
}

QString WaylandSession::failure() const {
    if (!m_failure.isEmpty())
        return m_failure;
    for (const auto& process : m_processes) {
        if (!process->running())
            return QStringLiteral("%1 ended (%2): %3")
                .arg(process->name())
                .arg(process->process().exitCode())
                .arg(process->output());
    }
    return {};
}

QString WaylandSession::logs() const {
    QString logs;
    for (const auto& process : m_processes) {
        const QString output = process->output();
        if (!output.isEmpty())
            logs += QStringLiteral("--- %1:\n%2\n").arg(process->name(), output);
    }
    return logs;
}

bool WaylandSession::fail(const QString& why) {
    m_failure = compositorName(m_options.compositor) + QStringLiteral(": ") + why + '\n' + logs();
    return false;
}

QString WaylandSession::folder() const {
    return m_root ? m_root->filePath(QStringLiteral("files")) : QString();
}

bool WaylandSession::start() {
    if (!qEnvironmentVariableIsSet("PENWICK_KEEP_WAYLAND_SESSION"))
        removeStaleFolders();
    m_root =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + '/' + QLatin1String(kFolderPrefix) +
                                        QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!m_root->isValid())
        return fail(QStringLiteral("no temporary folder"));
    // The compositor's user passes through to its own folder; the programs' runtime folder is
    // theirs alone, as XDG_RUNTIME_DIR must be.
    ::chmod(QFile::encodeName(m_root->path()).constData(), 0711);
    m_desktopHome = m_root->filePath(QStringLiteral("desktop"));
    m_clientRuntime = m_root->filePath(QStringLiteral("run"));
    QDir root(m_root->path());
    for (const char* sub :
         {"desktop", "run", "files", "logs", "ibus", "ibus/components", "keyring"})
        root.mkpath(QLatin1String(sub));
    ::chmod(QFile::encodeName(m_clientRuntime).constData(), 0700);
    ::chmod(QFile::encodeName(folder()).constData(), 0755);
    for (const QString& component : m_options.ibusComponents)
        QFile::copy(component, m_root->filePath(QStringLiteral("ibus/components/")) +
                                   QFileInfo(component).fileName());
    switch (m_options.compositor) {
    case Compositor::Sway:
        return startSway();
    case Compositor::KWin:
        return startKWin();
    case Compositor::GnomeShell:
        return startGnomeShell();
    }
    return false;
}

bool WaylandSession::startSway() {
    QString why;
    const std::optional<DesktopUser> user = desktopUser(&why);
    if (!user)
        return fail(why);
    if (::chown(QFile::encodeName(m_desktopHome).constData(), user->uid, user->gid) != 0 ||
        ::chmod(QFile::encodeName(m_desktopHome).constData(), 0700) != 0)
        return fail(QStringLiteral("cannot hand %1 to the desktop user").arg(m_desktopHome));
    // Ready once XWayland is up and lets root's programs in (sway runs its exec lines then):
    // the line tells the displays and sway's socket.
    const QString ready = m_desktopHome + QStringLiteral("/ready");
    // Windows open at the size they ask for, as on the desktops that do not tile: a tiled
    // window shows first at its own size and is then told to grow, and a click or key that
    // comes in between lands outside it or in a window not ready for it.
    QByteArray config = QStringLiteral("output HEADLESS-1 resolution %1x%2 position 0 0\n"
                                       "xwayland force\n"
                                       "for_window [app_id=\".*\"] floating enable\n"
                                       "for_window [class=\".*\"] floating enable\n")
                            .arg(m_options.screen.width())
                            .arg(m_options.screen.height())
                            .toUtf8();
    config += "exec sh -c '";
    if (user->switched)
        config += "xhost +si:localuser:root >/dev/null 2>&1; ";
    config += "printf \"%s %s %s\\n\" \"$WAYLAND_DISPLAY\" \"$DISPLAY\" \"$SWAYSOCK\" > " +
              QFile::encodeName(ready) + ".new && mv " + QFile::encodeName(ready) + ".new " +
              QFile::encodeName(ready) + "'\n";
    const QString configPath = m_desktopHome + QStringLiteral("/config");
    if (!writeFile(configPath, config) ||
        ::chown(QFile::encodeName(configPath).constData(), user->uid, user->gid) != 0)
        return fail(QStringLiteral("cannot write sway's configuration"));

    if (!startSessionBus())
        return false;

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), m_desktopHome);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_desktopHome);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    auto sway = std::make_unique<Process>(QStringLiteral("sway"),
                                          m_root->filePath(QStringLiteral("logs/sway.log")));
    sway->start(QStringLiteral("sway"), {QStringLiteral("-c"), configPath}, environment, user);
    m_compositor = sway.get();
    m_processes.push_back(std::move(sway));
    if (!waitUntil([&] { return QFile::exists(ready) || !m_compositor->running(); },
                   kStartTimeoutMs) ||
        !QFile::exists(ready))
        return fail(QStringLiteral("sway did not start with XWayland"));
    const QStringList parts = readAll(ready).trimmed().split(' ');
    if (parts.size() != 3)
        return fail(QStringLiteral("sway's session told %1").arg(readAll(ready)));
    m_waylandSocket = QDir(m_desktopHome).filePath(parts[0]);
    m_xDisplay = parts[1].toUtf8();
    m_swaySocket = parts[2];
    const bool inputMethod =
        m_options.inputMethod == InputMethod::Fcitx5 ? startFcitx5() : startIbus(true);
    return inputMethod && startInput(QStringLiteral("wlr"));
}

// Writes a script that KWin or the session runs once Wayland and XWayland are up: it tells the
// displays in `ready`.
static bool writeReadyScript(const QString& script, const QString& ready) {
    const QByteArray text = "#!/bin/sh\nprintf '%s %s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\" > '" +
                            QFile::encodeName(ready) + ".new' && mv '" + QFile::encodeName(ready) +
                            ".new' '" + QFile::encodeName(ready) + "'\n";
    return writeFile(script, text) && ::chmod(QFile::encodeName(script).constData(), 0755) == 0;
}

bool WaylandSession::waitForReady(const QString& ready) {
    if (!waitUntil([&] { return QFile::exists(ready) || !m_compositor->running(); },
                   kStartTimeoutMs) ||
        !QFile::exists(ready))
        return fail(QStringLiteral("it did not start with XWayland"));
    const QStringList parts = readAll(ready).trimmed().split(' ');
    if (parts.size() < 2)
        return fail(QStringLiteral("the session told %1").arg(readAll(ready)));
    m_waylandSocket = QDir(m_desktopHome).filePath(parts[0]);
    m_xDisplay = parts[1].toUtf8();
    return true;
}

bool WaylandSession::startKWin() {
    // The packaged binary carries a file capability, which a sandbox may refuse to run; a plain
    // copy runs, and KWin needs its own name to find its plugins and settings.
    const QString kwin = m_root->filePath(QStringLiteral("kwin/kwin_wayland"));
    QDir().mkpath(QFileInfo(kwin).path());
    if (!QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), kwin) ||
        ::chmod(QFile::encodeName(kwin).constData(), 0755) != 0)
        return fail(QStringLiteral("cannot copy /usr/bin/kwin_wayland"));
    ::chmod(QFile::encodeName(m_desktopHome).constData(), 0700);
    if (!startSessionBus() || !startIbus(false))
        return false;
    const QString ready = m_desktopHome + QStringLiteral("/ready");
    const QString script = m_desktopHome + QStringLiteral("/ready.sh");
    if (!writeReadyScript(script, ready))
        return fail(QStringLiteral("cannot write the start script"));
    // KWin's own environment, which the input method it starts inherits: IBus's address, not
    // the programs' toolkit settings.
    QProcessEnvironment environment = this->environment();
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "QT_IM_MODULE",
                             "GTK_IM_MODULE", "XMODIFIERS", "GDK_BACKEND"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_desktopHome);
    environment.insert(QStringLiteral("HOME"), m_desktopHome);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_desktopHome + QStringLiteral("/config"));
    // Lets the tests' fake input, scripts and screenshots in without a desktop file granting
    // them.
    environment.insert(QStringLiteral("KWIN_WAYLAND_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"), QStringLiteral("1"));
    auto compositor = std::make_unique<Process>(QStringLiteral("kwin_wayland"),
                                                m_root->filePath(QStringLiteral("logs/kwin.log")));
    compositor->start(
        kwin,
        {QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--width"),
         QString::number(m_options.screen.width()), QStringLiteral("--height"),
         QString::number(m_options.screen.height()), QStringLiteral("--no-lockscreen"),
         QStringLiteral("--no-global-shortcuts"), QStringLiteral("--no-kactivities"),
         QStringLiteral("--socket"), QStringLiteral("wayland-penwick"),
         // IBus as KWin's input method, relaying the text-input protocols to it.
         QStringLiteral("--inputmethod"), QStringLiteral("/usr/libexec/ibus-wayland"), script},
        environment);
    m_compositor = compositor.get();
    m_processes.push_back(std::move(compositor));
    return waitForReady(ready) && startXim() && startInput(QStringLiteral("kwin"));
}

bool WaylandSession::startGnomeShell() {
    ::chmod(QFile::encodeName(m_desktopHome).constData(), 0700);
    if (!startSessionBus())
        return false;
    // A stand-in for the system bus, on which nothing answers: the shell asks it for logind,
    // accounts and the like and does without them.
    auto systemBus = std::make_unique<Process>(QStringLiteral("system bus"));
    const QString config = m_root->filePath(QStringLiteral("system-bus.conf"));
    writeFile(config, busConfig(QStringLiteral("system"),
                                m_root->filePath(QStringLiteral("system-bus")), QString())
                          .toUtf8());
    systemBus->start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")},
                     QProcessEnvironment::systemEnvironment());
    QProcess& systemProcess = systemBus->process();
    m_processes.push_back(std::move(systemBus));
    waitUntil(
        [&] { return systemProcess.canReadLine() || systemProcess.state() != QProcess::Running; },
        kStartTimeoutMs);
    const QString systemAddress = QString::fromUtf8(systemProcess.readLine()).trimmed();
    if (systemAddress.isEmpty())
        return fail(QStringLiteral("the stand-in system bus did not start"));

    // GNOME runs IBus itself, with a settings program (kept in memory here, as the tests keep
    // the desktop's settings) and the keyboard layouts' engines; its daemon writes its address
    // where this names.
    for (const char* component : {"memconf.xml", "simple.xml"})
        QFile::copy(QStringLiteral("/usr/share/ibus/component/") + QLatin1String(component),
                    m_root->filePath(QStringLiteral("ibus/components/")) +
                        QLatin1String(component));
    m_ibusAddressFile = m_root->filePath(QStringLiteral("ibus/address"));
    QProcessEnvironment environment = baseEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "QT_IM_MODULE",
                             "GTK_IM_MODULE", "XMODIFIERS", "GDK_BACKEND", "IBUS_ADDRESS"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_desktopHome);
    environment.insert(QStringLiteral("HOME"), m_desktopHome);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemAddress);
    environment.insert(QStringLiteral("IBUS_ADDRESS_FILE"), m_ibusAddressFile);
    environment.insert(QStringLiteral("IBUS_COMPONENT_PATH"),
                       m_root->filePath(QStringLiteral("ibus/components")));
    auto shell = std::make_unique<Process>(
        QStringLiteral("gnome-shell"), m_root->filePath(QStringLiteral("logs/gnome-shell.log")));
    shell->start(
        QStringLiteral("gnome-shell"),
        {QStringLiteral("--headless"), QStringLiteral("--wayland"),
         QStringLiteral("--virtual-monitor"),
         QStringLiteral("%1x%2").arg(m_options.screen.width()).arg(m_options.screen.height()),
         QStringLiteral("--wayland-display"), QStringLiteral("wayland-penwick")},
        environment);
    m_compositor = shell.get();
    m_processes.push_back(std::move(shell));
    m_waylandSocket = m_desktopHome + QStringLiteral("/wayland-penwick");
    // Up once it says so, which it does when its start, with the overview shown, is over: the
    // overview would take the keys and the windows' focus, so it is closed then.
    const QString log = m_root->filePath(QStringLiteral("logs/gnome-shell.log"));
    if (!waitUntil(
            [&] {
                return readAll(log).contains(QLatin1String("GNOME Shell started at")) ||
                       !m_compositor->running();
            },
            kStartTimeoutMs) ||
        !m_compositor->running())
        return fail(QStringLiteral("the shell did not come up"));
    if (!closeOverview())
        return fail(QStringLiteral("the overview did not close"));
    // XWayland's display, from the shell's own Xwayland.
    if (!waitUntil([&] { return !gnomeXDisplay().isEmpty(); }, kStartTimeoutMs))
        return fail(QStringLiteral("the shell started no XWayland"));
    m_xDisplay = gnomeXDisplay(&m_xAuthority);
    QString written;
    if (!waitUntil(
            [&] {
                written = readAll(m_ibusAddressFile);
                return written.contains(QLatin1String("\nIBUS_DAEMON_PID="));
            },
            kStartTimeoutMs))
        return fail(QStringLiteral("the shell started no IBus daemon"));
    for (const QString& line : written.split('\n')) {
        if (line.startsWith(QLatin1String("IBUS_ADDRESS=")))
            m_ibusAddress = line.mid(13).trimmed();
    }
    // The pointer's first motion opens the overview, as the shell's hot corner takes it: it is
    // placed once now, and the overview closed again before anything aims at a window.
    return startInput(QStringLiteral("mutter")) &&
           moveTo(QPoint(m_options.screen.width() / 2, m_options.screen.height() / 2)) &&
           (closeOverview() || fail(QStringLiteral("the overview did not close")));
}

// The X display the shell's Xwayland serves and the authority file it checks clients against,
// as its command line names them.
QByteArray WaylandSession::gnomeXDisplay(QString* authority) const {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!command.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> words = command.readAll().split('\0');
        if (words.size() < 2 || !words[0].endsWith("Xwayland") || !words[1].startsWith(':'))
            continue;
        // The shell's Xwayland keeps its authority file in the shell's runtime folder.
        const qsizetype auth = words.indexOf("-auth");
        if (auth < 0 || auth + 1 >= words.size() ||
            !words[auth + 1].startsWith(QFile::encodeName(m_desktopHome)))
            continue;
        if (authority)
            *authority = QFile::decodeName(words[auth + 1]);
        return words[1];
    }
    return {};
}

bool WaylandSession::overviewShows() const {
    if (m_options.compositor != Compositor::GnomeShell)
        return false;
    const QDBusMessage reply = shellCall(QStringLiteral("Get"), true);
    return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool WaylandSession::closeOverview() {
    if (!overviewShows())
        return true;
    shellCall(QStringLiteral("Set"), false);
    return waitUntil([&] { return !overviewShows(); }, kStartTimeoutMs);
}

QDBusMessage WaylandSession::shellCall(const QString& method, bool get) const {
    QDBusConnection bus = sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call << QStringLiteral("org.gnome.Shell") << QStringLiteral("OverviewActive");
    if (!get)
        call << QVariant::fromValue(QDBusVariant(false));
    return bus.call(call, QDBus::Block, 5000);
}

QDBusConnection WaylandSession::sessionBus() const {
    const QString name =
        QStringLiteral("penwick-wayland-session-%1").arg(reinterpret_cast<quintptr>(this));
    QDBusConnection bus = QDBusConnection(name);
    if (!bus.isConnected()) {
        bus = QDBusConnection::connectToBus(m_busAddress, name);
        // GNOME Shell answers its introspection and screenshots only to the desktop's portal,
        // which is no program of the session's: the tests stand in for it.
        if (m_options.compositor == Compositor::GnomeShell)
            bus.registerService(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"));
    }
    return bus;
}

QString WaylandSession::busConfig(const QString& type, const QString& socket,
                                  const QString& services) {
    return QStringLiteral(
               R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>%1</type>
  <listen>unix:path=%2</listen>
  %3
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
        .arg(type, socket,
             services.isEmpty() ? QString()
                                : QStringLiteral("<servicedir>%1</servicedir>").arg(services));
}

bool WaylandSession::startSessionBus() {
    // A session bus that starts none of the system's services on demand but the accessibility
    // bus where asked: the IBus package's own service runs "ibus-daemon --replace", which would
    // take the session's place.
    const QString services = m_root->filePath(QStringLiteral("dbus-services"));
    QDir().mkpath(services);
    if (m_options.accessibility)
        QFile::copy(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service"),
                    services + QStringLiteral("/org.a11y.Bus.service"));
    const QString config = m_root->filePath(QStringLiteral("session-bus.conf"));
    writeFile(config, busConfig(QStringLiteral("session"), m_root->filePath(QStringLiteral("bus")),
                                services)
                          .toUtf8());
    auto bus = std::make_unique<Process>(QStringLiteral("dbus-daemon"));
    bus->start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")},
               QProcessEnvironment::systemEnvironment());
    QProcess& process = bus->process();
    m_processes.push_back(std::move(bus));
    waitUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; },
              kStartTimeoutMs);
    m_busAddress = QString::fromUtf8(process.readLine()).trimmed();
    if (m_busAddress.isEmpty())
        return fail(QStringLiteral("the session bus did not start: ") +
                    QString::fromLocal8Bit(process.readAllStandardError()));
    return !m_options.keyring || startKeyring();
}

bool WaylandSession::startKeyring() {
    // As a login starts it: the daemon unlocks (or makes) the login keyring with the password
    // on its input, and offers the Secret Service once told to start its components.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_clientRuntime);
    environment.insert(QStringLiteral("HOME"), m_root->filePath(QStringLiteral("keyring")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       m_root->filePath(QStringLiteral("keyring")));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    auto daemon =
        std::make_unique<Process>(QStringLiteral("gnome-keyring-daemon"),
                                  m_root->filePath(QStringLiteral("logs/gnome-keyring.log")));
    daemon->start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--foreground"), QStringLiteral("--login"),
                   QStringLiteral("--components=secrets")},
                  environment);
    daemon->process().write("\n");
    daemon->process().closeWriteChannel();
    m_processes.push_back(std::move(daemon));
    const QString control = m_clientRuntime + QStringLiteral("/keyring/control");
    if (!waitUntil([&] { return QFile::exists(control); }, kStartTimeoutMs))
        return fail(QStringLiteral("gnome-keyring-daemon made no control socket"));
    int exitCode = -1;
    run(QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--start"), QStringLiteral("--components=secrets")}, environment,
        &exitCode);
    const bool offered = waitUntil([&] {
        return sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.secrets"));
    });
    return offered || fail(QStringLiteral("gnome-keyring-daemon offered no Secret Service"));
}

bool WaylandSession::startIbus(bool xim) {
    // Its own components only, read afresh, at its own address; no panel or settings program.
    m_ibusAddressFile = m_root->filePath(QStringLiteral("ibus/address"));
    m_ibusEnvironment = baseEnvironment();
    m_ibusEnvironment.remove(QStringLiteral("IBUS_ADDRESS"));
    m_ibusEnvironment.insert(QStringLiteral("IBUS_ADDRESS_FILE"), m_ibusAddressFile);
    m_ibusEnvironment.insert(QStringLiteral("IBUS_COMPONENT_PATH"),
                             m_root->filePath(QStringLiteral("ibus/components")));
    m_ibusArguments = QStringList{
        QStringLiteral("--single"), QStringLiteral("--panel=disable"),
        QStringLiteral("--emoji-extension=disable"), QStringLiteral("--cache=none"),
        QStringLiteral("--address=unix:path=") + m_root->filePath(QStringLiteral("ibus/socket"))};
    if (xim)
        m_ibusArguments << QStringLiteral("--xim");
    return startIbusDaemon(xim);
}

bool WaylandSession::startIbusDaemon(bool xim) {
    // What a daemon that ended left behind would keep the next from listening.
    QFile::remove(m_ibusAddressFile);
    QFile::remove(m_root->filePath(QStringLiteral("ibus/socket")));
    auto daemon = std::make_unique<Process>(
        QStringLiteral("ibus-daemon"),
        m_root->filePath(QStringLiteral("logs/ibus-%1.log").arg(m_ibusRestarts)));
    daemon->start(QStringLiteral("ibus-daemon"), m_ibusArguments, m_ibusEnvironment);
    Process* started = daemon.get();
    m_ibusDaemon = started;
    m_processes.push_back(std::move(daemon));
    // The daemon writes its address once it listens, its process id last, and then writes the
    // file once more: what is read is kept, as a second read may find the file emptied.
    QString written;
    if (!waitUntil(
            [&] {
                written = readAll(m_ibusAddressFile);
                return written.contains(QLatin1String("\nIBUS_DAEMON_PID=")) || !started->running();
            },
            kStartTimeoutMs) ||
        !started->running())
        return fail(QStringLiteral("ibus-daemon did not start"));
    for (const QString& line : written.split('\n')) {
        if (line.startsWith(QLatin1String("IBUS_ADDRESS=")))
            m_ibusAddress = line.mid(13).trimmed();
    }
    if (m_ibusAddress.isEmpty())
        return fail(QStringLiteral("ibus-daemon wrote no address: ") + written);
    if (xim && !waitUntil([&] { return ximServerRuns(m_xDisplay); }, kStartTimeoutMs))
        return fail(QStringLiteral("IBus's XIM server did not start on XWayland"));
    // IBus 1.5.27's daemon may abort as a program's connection closes while a message to it is
    // on its way ("bus_dbus_impl_connection_filter_cb: assertion failed"). A desktop starts it
    // again, as GNOME Shell does the one it runs: so does the session, with the engine that was
    // switched on, and says so in its logs.
    QObject::connect(&started->process(), &QProcess::finished, &started->process(),
                     [this, started](int, QProcess::ExitStatus status) {
                         if (status == QProcess::CrashExit && m_ibusDaemon == started)
                             QTimer::singleShot(0, [this] { restartIbus(); });
                     });
    return true;
}

void WaylandSession::restartIbus() {
    if (!m_ibusDaemon || m_ibusDaemon->running() || m_ibusRestarts >= kIbusRestarts)
        return;
    ++m_ibusRestarts;
    qWarning("ibus-daemon aborted (%s); the session starts it again",
             qPrintable(m_ibusDaemon->output().right(300)));
    // What it started and left behind ends with it.
    const auto ended =
        std::find_if(m_processes.begin(), m_processes.end(),
                     [this](const auto& each) { return each.get() == m_ibusDaemon; });
    std::unique_ptr<Process> old = std::move(*ended);
    m_processes.erase(ended);
    old.reset();
    const bool xim = m_ibusArguments.contains(QStringLiteral("--xim"));
    if (!startIbusDaemon(xim))
        return;
    if (m_xim) {
        const auto stale = std::find_if(m_processes.begin(), m_processes.end(),
                                        [this](const auto& each) { return each.get() == m_xim; });
        if (stale != m_processes.end())
            m_processes.erase(stale);
        m_xim = nullptr;
        if (!startXim())
            return;
    }
    if (!m_wantedEngine.isEmpty())
        activateEngine(m_wantedEngine);
}

// IBus's XIM server on XWayland, for a daemon started before XWayland was up.
bool WaylandSession::startXim() {
    auto xim = std::make_unique<Process>(QStringLiteral("ibus-x11"),
                                         m_root->filePath(QStringLiteral("logs/ibus-x11.log")));
    xim->start(QStringLiteral("/usr/libexec/ibus-x11"), {}, environment(Surface::XWayland));
    m_xim = xim.get();
    m_processes.push_back(std::move(xim));
    if (!waitUntil([&] { return ximServerRuns(m_xDisplay); }, kStartTimeoutMs))
        return fail(QStringLiteral("IBus's XIM server did not start on XWayland"));
    return true;
}

// Fcitx5 as sway's input method, with its own settings: its Wayland input-method frontend, its
// D-Bus frontend for the toolkits' modules, the addons the test names, and a profile whose one
// input method every field starts with. Its clipboard and tray addons stay off, as they would
// take the clipboard and the bus.
bool WaylandSession::startFcitx5() {
    const QString home = m_root->filePath(QStringLiteral("fcitx5"));
    QDir(home).mkpath(QStringLiteral("config/fcitx5"));
    QDir(home).mkpath(QStringLiteral("data/fcitx5/addon"));
    for (const QString& addon : m_options.fcitx5Addons)
        QFile::copy(addon,
                    home + QStringLiteral("/data/fcitx5/addon/") + QFileInfo(addon).fileName());
    const QByteArray profile =
        "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=" +
        m_options.fcitx5InputMethod.toUtf8() +
        "\n\n[Groups/0/Items/0]\nName=" + m_options.fcitx5InputMethod.toUtf8() +
        "\nLayout=\n\n[GroupOrder]\n0=Default\n";
    if (!writeFile(home + QStringLiteral("/config/fcitx5/profile"), profile))
        return fail(QStringLiteral("cannot write Fcitx5's profile"));
    QProcessEnvironment environment = baseEnvironment();
    for (const char* name : {"DISPLAY", "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XKB_DEFAULT_LAYOUT"), QStringLiteral("us"));
    QStringList enabled{QStringLiteral("wayland"), QStringLiteral("waylandim"),
                        QStringLiteral("dbus"), QStringLiteral("dbusfrontend"),
                        QStringLiteral("keyboard")};
    for (const QString& addon : m_options.fcitx5Addons)
        enabled << QFileInfo(addon).completeBaseName();
    auto daemon = std::make_unique<Process>(QStringLiteral("fcitx5"),
                                            m_root->filePath(QStringLiteral("logs/fcitx5.log")));
    daemon->start(QStringLiteral("fcitx5"),
                  {QStringLiteral("--disable=all"),
                   QStringLiteral("--enable=") + enabled.join(u','), QStringLiteral("--keep")},
                  environment);
    Process* started = daemon.get();
    m_processes.push_back(std::move(daemon));
    // Up once its controller answers on the session bus, which it serves after its addons and
    // profile are loaded.
    const bool up = waitUntil(
        [&] {
            return !started->running() || sessionBus().interface()->isServiceRegistered(
                                              QStringLiteral("org.fcitx.Fcitx5"));
        },
        kStartTimeoutMs);
    if (!up || !started->running())
        return fail(QStringLiteral("fcitx5 did not start"));
    return true;
}

void WaylandSession::addFcitx5Environment(QProcessEnvironment& environment, Surface surface) const {
    // GTK on Wayland through its own text-input module, as sway relays it to Fcitx5; GTK under
    // XWayland and Qt through Fcitx5's modules; X clients through its XIM server.
    environment.insert(QStringLiteral("GTK_IM_MODULE"), surface == Surface::XWayland
                                                            ? QStringLiteral("fcitx")
                                                            : QStringLiteral("wayland"));
    environment.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("fcitx"));
    environment.insert(QStringLiteral("XMODIFIERS"), QStringLiteral("@im=fcitx"));
    for (const char* name : {"IBUS_ADDRESS", "IBUS_ADDRESS_FILE", "IBUS_COMPONENT_PATH"})
        environment.remove(QLatin1String(name));
    const bool wayland = surface != Surface::XWayland;
    environment.insert(QStringLiteral("GDK_BACKEND"),
                       wayland ? QStringLiteral("wayland") : QStringLiteral("x11"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       wayland ? QStringLiteral("wayland") : QStringLiteral("xcb"));
}

bool WaylandSession::startInput(const QString& backend) {
    auto input = std::make_unique<Process>(QStringLiteral("penwick_wayland_input"));
    input->start(
        QStringLiteral(WAYLAND_INPUT_PROGRAM),
        {QStringLiteral("--backend"), backend, QStringLiteral("--size"),
         QStringLiteral("%1x%2").arg(m_options.screen.width()).arg(m_options.screen.height())},
        environment());
    m_input = input.get();
    m_processes.push_back(std::move(input));
    QProcess& process = m_input->process();
    waitUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; },
              kStartTimeoutMs);
    const QString ready = QString::fromUtf8(process.readLine()).trimmed();
    if (ready != QLatin1String("ready"))
        return fail(QStringLiteral("the virtual keyboard did not start: ") + ready +
                    QString::fromLocal8Bit(process.readAllStandardError()));
    return true;
}

QProcessEnvironment WaylandSession::baseEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_clientRuntime);
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandSocket);
    if (!m_xDisplay.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_xDisplay));
    else
        environment.remove(QStringLiteral("DISPLAY"));
    if (!m_xAuthority.isEmpty())
        environment.insert(QStringLiteral("XAUTHORITY"), m_xAuthority);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // sway tells its programs where its IPC listens, as it does for the programs it starts.
    if (!m_swaySocket.isEmpty())
        environment.insert(QStringLiteral("SWAYSOCK"), m_swaySocket);
    else
        environment.remove(QStringLiteral("SWAYSOCK"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"),
                       m_options.compositor == Compositor::Sway   ? QStringLiteral("sway")
                       : m_options.compositor == Compositor::KWin ? QStringLiteral("KDE")
                                                                  : QStringLiteral("GNOME"));
    // XIM takes no input in the C locale.
    const QString lang = environment.value(QStringLiteral("LANG"));
    if (lang.isEmpty() || lang == QLatin1String("C") || lang == QLatin1String("POSIX"))
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    return environment;
}

QProcessEnvironment WaylandSession::environment(Surface surface) const {
    QProcessEnvironment environment = baseEnvironment();
    if (m_options.inputMethod == InputMethod::Fcitx5) {
        addFcitx5Environment(environment, surface);
        return environment;
    }
    // IBus as the input method of every toolkit, as a desktop with IBus sets it.
    environment.insert(QStringLiteral("GTK_IM_MODULE"), surface == Surface::WaylandTextInput
                                                            ? QStringLiteral("wayland")
                                                            : QStringLiteral("ibus"));
    environment.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("ibus"));
    environment.insert(QStringLiteral("XMODIFIERS"), QStringLiteral("@im=ibus"));
    if (!m_ibusAddress.isEmpty()) {
        environment.insert(QStringLiteral("IBUS_ADDRESS"), currentIbusAddress());
        // Qt's module reads the address from this file, not from IBUS_ADDRESS.
        environment.insert(QStringLiteral("IBUS_ADDRESS_FILE"), m_ibusAddressFile);
    }
    // Where the daemon reads its components, as a desktop that moves them tells its programs.
    environment.insert(QStringLiteral("IBUS_COMPONENT_PATH"),
                       m_root->filePath(QStringLiteral("ibus/components")));
    const bool wayland = surface != Surface::XWayland;
    environment.insert(QStringLiteral("GDK_BACKEND"),
                       wayland ? QStringLiteral("wayland") : QStringLiteral("x11"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       wayland ? QStringLiteral("wayland") : QStringLiteral("xcb"));
    return environment;
}

QStringList WaylandSession::environmentList(Surface surface) const {
    return environment(surface).toStringList();
}

QString WaylandSession::command(const QString& line) {
    if (!m_input || !m_input->running())
        return QStringLiteral("error the virtual keyboard is not running");
    QProcess& process = m_input->process();
    process.write(line.toUtf8() + '\n');
    waitUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; },
              kStartTimeoutMs);
    const QString answer = QString::fromUtf8(process.readLine()).trimmed();
    m_inputError = answer == QLatin1String("ok")
                       ? QString()
                       : (answer.isEmpty() ? QStringLiteral("no answer") : answer);
    return answer;
}

bool WaylandSession::type(const QString& text) {
    QString escaped = text;
    escaped.replace('\\', QLatin1String("\\\\")).replace('\n', QLatin1String("\\n"));
    return command(QStringLiteral("type ") + escaped) == QLatin1String("ok");
}

bool WaylandSession::key(const QString& chords) {
    return command(QStringLiteral("key ") + chords) == QLatin1String("ok");
}

bool WaylandSession::holdChords(bool held) {
    return command(QStringLiteral("hold %1").arg(held ? kChordHoldMs : 0)) == QLatin1String("ok");
}

bool WaylandSession::click(QPoint at, Qt::MouseButton button) {
    // A click into the overview would pick a window's preview, not what the window shows.
    if (!closeOverview())
        return false;
    const QString which = button == Qt::RightButton    ? QStringLiteral(" right")
                          : button == Qt::MiddleButton ? QStringLiteral(" middle")
                                                       : QString();
    return command(QStringLiteral("click %1 %2").arg(at.x()).arg(at.y()) + which) ==
           QLatin1String("ok");
}

bool WaylandSession::moveTo(QPoint at) {
    return command(QStringLiteral("move %1 %2").arg(at.x()).arg(at.y())) == QLatin1String("ok");
}

QByteArray WaylandSession::run(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment, int* exitCode,
                               int timeoutMs) const {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.closeWriteChannel();
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QString WaylandSession::kwinScript(const QString& body) const {
    const QString token = QStringLiteral("penwick-script-%1").arg(++m_scripts);
    const QString path = m_root->filePath(QStringLiteral("kwin/%1.js").arg(token));
    QString script = body;
    script.replace(QLatin1String("TOKEN"), QStringLiteral("\"%1 \"").arg(token));
    if (!writeFile(path, script.toUtf8()))
        return {};
    QDBusConnection bus = sessionBus();
    auto scripting = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), method);
        call.setArguments(arguments);
        return bus.call(call, QDBus::Block, 5000);
    };
    scripting(QStringLiteral("loadScript"), {path, token});
    scripting(QStringLiteral("start"), {});
    // KWin prints what the script prints on its own output, our log.
    const QString log = m_root->filePath(QStringLiteral("logs/kwin.log"));
    QString answer;
    waitUntil(
        [&] {
            const QString text = readAll(log);
            const qsizetype at = text.lastIndexOf(token + ' ');
            if (at < 0)
                return false;
            answer = text.mid(at + token.size() + 1).section('\n', 0, 0);
            return true;
        },
        5000);
    scripting(QStringLiteral("unloadScript"), {token});
    return answer;
}

void WaylandSession::readWindows(std::vector<SessionWindow>* found,
                                 std::optional<SessionWindow>* focused) const {
    switch (m_options.compositor) {
    case Compositor::Sway: {
        const QByteArray tree = run(QStringLiteral("swaymsg"),
                                    {QStringLiteral("-s"), m_swaySocket, QStringLiteral("-r"),
                                     QStringLiteral("-t"), QStringLiteral("get_tree")},
                                    environment());
        collectWindows(QJsonDocument::fromJson(tree).object(), found, focused);
        break;
    }
    case Compositor::KWin: {
        // KWin names a window by its resource class, in lower case.
        const QString list = kwinScript(QStringLiteral(R"(
var out = [];
var clients = workspace.clientList();
for (var i = 0; i < clients.length; ++i) {
    var c = clients[i];
    var g = c.frameGeometry;
    out.push({appId: String(c.resourceClass), title: String(c.caption), pid: c.pid,
              xwayland: !!c.windowId, focused: c === workspace.activeClient,
              x: g.x, y: g.y, width: g.width, height: g.height});
}
print(TOKEN + JSON.stringify(out));
)"));
        for (const QJsonValue& value : QJsonDocument::fromJson(list.toUtf8()).array()) {
            const QJsonObject object = value.toObject();
            SessionWindow window;
            window.appId = object.value(QLatin1String("appId")).toString();
            window.title = object.value(QLatin1String("title")).toString();
            window.processId = object.value(QLatin1String("pid")).toInteger();
            window.xwayland = object.value(QLatin1String("xwayland")).toBool();
            window.rect = QRect(object.value(QLatin1String("x")).toInt(),
                                object.value(QLatin1String("y")).toInt(),
                                object.value(QLatin1String("width")).toInt(),
                                object.value(QLatin1String("height")).toInt());
            found->push_back(window);
            if (object.value(QLatin1String("focused")).toBool())
                *focused = window;
        }
        break;
    }
    case Compositor::GnomeShell: {
        // The shell tells each window's class, title, size and focus, but neither its place
        // nor its process.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell/Introspect"),
            QStringLiteral("org.gnome.Shell.Introspect"), QStringLiteral("GetWindows"));
        const QDBusMessage reply = sessionBus().call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            break;
        const QDBusArgument windows = reply.arguments().first().value<QDBusArgument>();
        windows.beginMap();
        while (!windows.atEnd()) {
            quint64 id = 0;
            QVariantMap properties;
            windows.beginMapEntry();
            windows >> id >> properties;
            windows.endMapEntry();
            SessionWindow window;
            window.appId = properties.value(QStringLiteral("wm-class")).toString();
            window.title = properties.value(QStringLiteral("title")).toString();
            window.xwayland = properties.value(QStringLiteral("client-type")).toUInt() == 1;
            window.rect = QRect(0, 0, properties.value(QStringLiteral("width")).toInt(),
                                properties.value(QStringLiteral("height")).toInt());
            found->push_back(window);
            if (properties.value(QStringLiteral("has-focus")).toBool())
                *focused = window;
        }
        windows.endMap();
        break;
    }
    }
}

std::vector<SessionWindow> WaylandSession::windows() const {
    std::vector<SessionWindow> found;
    std::optional<SessionWindow> focused;
    readWindows(&found, &focused);
    return found;
}

std::optional<SessionWindow> WaylandSession::focusedWindow() const {
    std::vector<SessionWindow> found;
    std::optional<SessionWindow> focused;
    readWindows(&found, &focused);
    return focused;
}

bool WaylandSession::waitForFocus(const QString& appId, int timeoutMs) const {
    return waitUntil(
        [&] {
            const auto window = focusedWindow();
            return window && window->appId.compare(appId, Qt::CaseInsensitive) == 0;
        },
        timeoutMs);
}

bool WaylandSession::focus(const QString& appId) {
    int exitCode = -1;
    switch (m_options.compositor) {
    case Compositor::Sway:
        for (const char* criterion : {"app_id", "class"}) {
            run(QStringLiteral("swaymsg"),
                {QStringLiteral("-s"), m_swaySocket,
                 QStringLiteral("[%1=\"(?i)^%2$\"] focus").arg(QLatin1String(criterion), appId)},
                environment(), &exitCode);
            if (exitCode == 0)
                break;
        }
        break;
    case Compositor::KWin:
        exitCode = kwinScript(QStringLiteral(R"(
var clients = workspace.clientList();
for (var i = 0; i < clients.length; ++i) {
    if (String(clients[i].resourceClass) === "%1")
        workspace.activeClient = clients[i];
}
print(TOKEN + "done");
)")
                                  .arg(appId.toLower())) == QLatin1String("done")
                       ? 0
                       : -1;
        break;
    case Compositor::GnomeShell:
        // The shell lets no program outside it raise a window.
        return false;
    }
    return exitCode == 0 && waitForFocus(appId);
}

QStringList WaylandSession::clipboardTypes() const {
    int exitCode = -1;
    // KWin's data control does not answer while nothing holds the clipboard: wl-paste then
    // waits, and nothing is what it holds.
    const QByteArray types = run(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")},
                                 environment(), &exitCode, 3000);
    return exitCode == 0 ? QString::fromUtf8(types).split('\n', Qt::SkipEmptyParts) : QStringList();
}

QByteArray WaylandSession::clipboard(const QString& type) const {
    return run(QStringLiteral("wl-paste"),
               {QStringLiteral("--no-newline"), QStringLiteral("--type"), type}, environment(),
               nullptr, 3000);
}

bool WaylandSession::setClipboard(const QByteArray& data, const QString& type) {
    // Where the compositor has no data-control protocol (GNOME), wl-copy takes the clipboard
    // through a surface of its own, which needs the keyboard focus: one the compositor did not
    // focus never holds it, so a new one is asked.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // In the foreground, so that it ends with the session rather than living on after it.
        auto owner = std::make_unique<QProcess>();
        owner->setProcessEnvironment(environment());
        owner->start(QStringLiteral("wl-copy"),
                     {QStringLiteral("--foreground"), QStringLiteral("--type"), type});
        if (!owner->waitForStarted(10000))
            return false;
        owner->write(data);
        owner->closeWriteChannel();
        QProcess* started = owner.get();
        m_clipboardOwners.push_back(std::move(owner));
        if (waitUntil([&] { return clipboard(type) == data; }, 4000))
            return true;
        started->kill();
        started->waitForFinished(2000);
    }
    return false;
}

bool WaylandSession::screenshot(const QString& path) const {
    int exitCode = -1;
    switch (m_options.compositor) {
    case Compositor::Sway:
        run(QStringLiteral("grim"), {path}, environment(), &exitCode);
        break;
    case Compositor::KWin: {
        // KWin writes the screen's pixels into a pipe, answering once they are written, and
        // tells their layout: the pipe is read while the answer is awaited.
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
            QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureActiveScreen"));
        call << QVariantMap{} << QVariant::fromValue(QDBusUnixFileDescriptor(pipe[1]));
        QDBusPendingCall pending = sessionBus().asyncCall(call, 10000);
        ::close(pipe[1]);
        // Done once the answer came and the pipe held all it announced (KWin may keep its end
        // of the pipe open a while after).
        QByteArray pixels;
        bool ended = false;
        auto announced = [&] {
            const QVariantMap results = qdbus_cast<QVariantMap>(
                pending.reply().arguments().value(0).value<QDBusArgument>());
            return qsizetype(results.value(QStringLiteral("stride")).toInt()) *
                   results.value(QStringLiteral("height")).toInt();
        };
        waitUntil(
            [&] {
                char chunk[65536];
                ssize_t n;
                while ((n = ::read(pipe[0], chunk, sizeof chunk)) > 0)
                    pixels.append(chunk, n);
                ended = ended || n == 0;
                return pending.isFinished() &&
                       (ended || pending.isError() || pixels.size() >= announced());
            },
            10000);
        ::close(pipe[0]);
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const QVariantMap results =
            qdbus_cast<QVariantMap>(reply.arguments().first().value<QDBusArgument>());
        const int width = results.value(QStringLiteral("width")).toInt();
        const int height = results.value(QStringLiteral("height")).toInt();
        const int stride = results.value(QStringLiteral("stride")).toInt();
        const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
        if (width <= 0 || height <= 0 || pixels.size() < qsizetype(stride) * height)
            return false;
        exitCode = QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride,
                          format)
                           .save(path, "PNG")
                       ? 0
                       : -1;
        break;
    }
    case Compositor::GnomeShell: {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell.Screenshot"),
            QStringLiteral("/org/gnome/Shell/Screenshot"),
            QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
        call << false << false << path;
        const QDBusMessage reply = sessionBus().call(call, QDBus::Block, 10000);
        exitCode = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                           reply.arguments().first().toBool()
                       ? 0
                       : -1;
        break;
    }
    }
    return exitCode == 0 && QFileInfo(path).size() > 0;
}

QString WaylandSession::activeEngine() const {
    // Without a display, so that the command does not set XWayland's keyboard layout.
    QProcessEnvironment environment = this->environment();
    environment.remove(QStringLiteral("DISPLAY"));
    int exitCode = -1;
    const QByteArray name =
        run(QStringLiteral("ibus"), {QStringLiteral("engine")}, environment, &exitCode);
    return exitCode == 0 ? QString::fromUtf8(name).trimmed() : QString();
}

qint64 WaylandSession::ibusDaemonId() const {
    return m_ibusDaemon && m_ibusDaemon->running() ? m_ibusDaemon->process().processId() : 0;
}

QString WaylandSession::currentIbusAddress() const {
    // A daemon started again (as GNOME Shell does with the one it runs) writes a new address;
    // a file being written has no process id yet.
    const QString written = readAll(m_ibusAddressFile);
    if (!written.contains(QLatin1String("\nIBUS_DAEMON_PID=")))
        return m_ibusAddress;
    for (const QString& line : written.split('\n')) {
        if (line.startsWith(QLatin1String("IBUS_ADDRESS=")) && line.size() > 13)
            return line.mid(13).trimmed();
    }
    return m_ibusAddress;
}

void WaylandSession::refreshIbusAddress(QProcessEnvironment& environment) {
    m_ibusAddress = currentIbusAddress();
    if (!m_ibusAddress.isEmpty())
        environment.insert(QStringLiteral("IBUS_ADDRESS"), m_ibusAddress);
}

bool WaylandSession::activateEngine(const QString& name, int timeoutMs) {
    m_wantedEngine = name;
    QProcessEnvironment environment = this->environment();
    environment.remove(QStringLiteral("DISPLAY"));
    // The daemon gives up on a switch whose engine it starts when the engine's program is slow
    // to register (as under load) or ends at once, and keeps the engine it had: the switch is
    // asked for again, a few times within the time given.
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 0; attempt < kEngineSwitchAttempts; ++attempt) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0)
            break;
        refreshIbusAddress(environment);
        run(QStringLiteral("ibus"), {QStringLiteral("engine"), name}, environment, nullptr,
            std::min(left, kEngineSwitchAskMs));
        const int settle = std::min(timeoutMs - int(clock.elapsed()), kEngineSwitchSettleMs);
        // Asked now and then: each ask is a connection to the daemon opened and closed, which
        // can make it abort (see startIbusDaemon).
        QElapsedTimer asked;
        const auto active = [&] {
            if (asked.isValid() && asked.elapsed() < kEngineAskIntervalMs)
                return false;
            asked.start();
            return activeEngine() == name;
        };
        if (waitUntil(active, std::max(settle, 0)))
            return true;
    }
    return activeEngine() == name;
}

} // namespace penwick::test
