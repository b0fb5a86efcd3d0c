#pragma once

// A Wayland desktop of the test's own, run headless: the compositor with XWayland, a private
// session bus, a private IBus daemon as the session's input method, one keyboard and pointer
// that stay for the whole session, and the ways to read back what the user would see (the
// window in front, the clipboard, the screen). A suite starts one in SetUpTestSuite; programs
// started with its environment() join it as a desktop's programs do (GTK and Qt with their IBus
// modules, X clients through XIM). Everything it starts runs under its own folders, sockets and
// buses, and ends with it, or with the test process if that dies.
//
// sway refuses to run as root, so when the tests run as root it runs as the system user
// "penwick-desktop" (made here on first use), and root's programs reach its Wayland socket and
// XWayland display.

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace penwick::test {

enum class Compositor { Sway, KWin, GnomeShell };

// How a program started in the session draws: as a Wayland client, or as an X client of
// XWayland. A WaylandTextInput client is a Wayland one whose GTK reaches the input method only
// through the compositor's text-input protocol (GTK's own Wayland module), as foot always does.
enum class Surface { Wayland, XWayland, WaylandTextInput };

// The session's input method: IBus, or Fcitx5 over the compositor's input-method protocol
// (sway only), reaching text-input-v3 fields (GTK's own Wayland module, foot) as well.
enum class InputMethod { IBus, Fcitx5 };

struct WaylandSessionOptions {
    Compositor compositor = Compositor::Sway;
    QSize screen{1280, 800};
    // Component descriptions (IBus's XML) the daemon reads when it starts, as it reads the
    // system's: their engines are then started by the daemon when activated.
    QStringList ibusComponents;
    InputMethod inputMethod = InputMethod::IBus;
    // Fcitx5's addon descriptions, read as the system's are, and the input method every field
    // starts with (the first of the profile's group).
    QStringList fcitx5Addons;
    QString fcitx5InputMethod = QStringLiteral("keyboard-us");
    // An unlocked keyring (gnome-keyring's Secret Service, a login keyring of an empty
    // password) on the session bus, as a desktop's login leaves one.
    bool keyring = false;
    // The accessibility bus started on demand, as a desktop's is for its screen reader (and for
    // the tests that read the screen as one).
    bool accessibility = false;
};

// A window of the session, as the compositor describes it.
struct SessionWindow {
    QString appId; // the Wayland app id, or for an X client its WM_CLASS class
    QString title;
    qint64 processId = 0;
    bool xwayland = false;
    QRect rect; // on the screen; GNOME Shell tells only the size
};

class WaylandSession {
public:
    explicit WaylandSession(const WaylandSessionOptions& options = {});
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    static QString compositorName(Compositor compositor);

    bool isRunning() const;
    // Why the session did not start or stopped, with what its programs printed; empty while
    // it runs.
    QString failure() const;
    // The end of what each of the session's programs printed, for a failure's message.
    QString logs() const;
    Compositor compositor() const { return m_options.compositor; }
    // Whether the compositor tells where its windows are (GNOME Shell tells no program).
    bool knowsWindowPlaces() const { return m_options.compositor != Compositor::GnomeShell; }
    QSize screen() const { return m_options.screen; }

    // What a program started in the session needs in its environment, as a desktop session
    // sets it: the displays, the session bus, IBus as GTK's, Qt's and XIM's input method.
    QProcessEnvironment environment(Surface surface = Surface::Wayland) const;
    // The same as "NAME=value" entries, for OtherApplication.
    QStringList environmentList(Surface surface = Surface::Wayland) const;
    // A folder of the session's for the test's files, readable by every program in it.
    QString folder() const;
    QByteArray xwaylandDisplay() const { return m_xDisplay; }

    // The keyboard and pointer. Each answers whether the compositor took the events; the
    // programs may still be working through them.
    bool type(const QString& text);
    bool key(const QString& chords); // "ctrl+v", "BackSpace BackSpace", "shift+Tab"
    bool click(QPoint at, Qt::MouseButton button = Qt::LeftButton);
    bool moveTo(QPoint at);
    // Chords typed from now on as a hand types them: their modifiers down a moment after the key
    // before and up a moment after their key. KWin and GNOME Shell hand a program whose
    // text-input they relay its modifiers at once and its keys after the input method's round
    // trip, so a chord typed at once loses its modifiers there (a Ctrl+S types an "s").
    bool holdChords(bool held);
    // What the keyboard's last refusal said.
    QString inputError() const { return m_inputError; }

    // GNOME Shell's overview, which covers the windows (and takes their clicks) while it shows:
    // whether it shows, and closing it as Escape does, waiting until the shell tells it closed.
    // Another compositor has none.
    bool overviewShows() const;
    bool closeOverview();

    // The window that has the keyboard focus, if any.
    std::optional<SessionWindow> focusedWindow() const;
    std::vector<SessionWindow> windows() const;
    // Waits until the window in front is one of `appId` (the app id, or an X client's class),
    // turning the event loop meanwhile.
    bool waitForFocus(const QString& appId, int timeoutMs = 20000) const;
    // Asks the compositor to give the keyboard focus to the window of `appId`.
    bool focus(const QString& appId);

    // The Wayland clipboard, read as a program in the session reads it.
    QStringList clipboardTypes() const;
    QByteArray clipboard(const QString& type = QStringLiteral("text/plain;charset=utf-8")) const;
    // Offers `data` as the clipboard's `type` until something else takes the clipboard.
    bool setClipboard(const QByteArray& data,
                      const QString& type = QStringLiteral("text/plain;charset=utf-8"));

    // The screen as PNG.
    bool screenshot(const QString& path) const;

    // IBus: its address, the engine the daemon has active, and switching to the engine of
    // `name` (one a component registered, from the daemon's components or by itself), waiting
    // until the daemon has it and asking again when the daemon gave the switch up.
    QString ibusAddress() const { return m_ibusAddress; }
    // The session's own daemon's process id (0 under GNOME Shell, which runs its own), and how
    // many times the session started it again after it aborted.
    qint64 ibusDaemonId() const;
    int ibusRestarts() const { return m_ibusRestarts; }
    QString activeEngine() const;
    bool activateEngine(const QString& name, int timeoutMs = 30000);

private:
    class Process;

    bool start();
    bool startSway();
    bool startKWin();
    bool startGnomeShell();
    bool startSessionBus();
    bool startKeyring();
    static QString busConfig(const QString& type, const QString& socket, const QString& services);
    bool startIbus(bool xim);
    bool startIbusDaemon(bool xim);
    void restartIbus();
    bool startXim();
    bool startFcitx5();
    void addFcitx5Environment(QProcessEnvironment& environment, Surface surface) const;
    bool waitForReady(const QString& ready);
    QByteArray gnomeXDisplay(QString* authority = nullptr) const;
    QDBusMessage shellCall(const QString& method, bool get) const;
    QDBusConnection sessionBus() const;
    // Runs `body` in KWin's scripting, which prints its answer as `print(TOKEN + ...)`.
    QString kwinScript(const QString& body) const;
    bool startInput(const QString& backend);
    bool fail(const QString& why);
    QString command(const QString& line);
    QByteArray run(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, int* exitCode = nullptr,
                   int timeoutMs = 30000) const;
    QProcessEnvironment baseEnvironment() const;
    void readWindows(std::vector<SessionWindow>* found,
                     std::optional<SessionWindow>* focused) const;

    WaylandSessionOptions m_options;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_desktopHome;   // the compositor's home and runtime folder
    QString m_clientRuntime; // XDG_RUNTIME_DIR of the programs started in the session
    QString m_waylandSocket; // absolute path
    QByteArray m_xDisplay;   // ":N"
    QString m_xAuthority;    // where XWayland checks clients, if it does
    QString m_swaySocket;
    QString m_busAddress;
    QString m_ibusAddress;
    // The address the IBus daemon last wrote in full, and taking it into the session and
    // `environment`.
    QString currentIbusAddress() const;
    void refreshIbusAddress(QProcessEnvironment& environment);
    QString m_ibusAddressFile;
    QStringList m_ibusArguments;
    QProcessEnvironment m_ibusEnvironment;
    Process* m_ibusDaemon = nullptr; // the session's own; GNOME Shell runs its own
    Process* m_xim = nullptr;        // where the session, not the daemon, runs IBus's XIM server
    QString m_wantedEngine;          // the engine last switched on
    int m_ibusRestarts = 0;
    QString m_failure;
    QString m_inputError;
    std::vector<std::unique_ptr<Process>> m_processes; // in the order they started
    Process* m_input = nullptr;
    Process* m_compositor = nullptr;
    mutable int m_scripts = 0;
    std::vector<std::unique_ptr<QProcess>> m_clipboardOwners;
};

} // namespace penwick::test
