#pragma once

#include "platform/windows/FrontmostApplicationSource.h"

#include <QByteArray>
#include <QHash>

#include <future>

class QSocketNotifier;
struct xcb_connection_t;

namespace penwick {

// The frontmost application of an X11 session over a connection of its own. The window is the
// window manager's _NET_ACTIVE_WINDOW; without a window manager that sets it, the window with the
// input focus (or its nearest ancestor that names its program). Changes are reported while a
// window manager maintains _NET_ACTIVE_WINDOW; without one, callers ask when they need to know.
// The connection is made on a worker; the first call that needs it waits for it.
class X11FrontmostApplication final : public FrontmostApplicationSource {
    Q_OBJECT
public:
    // `display` is the X display name, empty for $DISPLAY; connected to on a worker.
    explicit X11FrontmostApplication(QByteArray display = {}, QObject* parent = nullptr);
    ~X11FrontmostApplication() override;

    // Whether the server was reached (waiting until it is known).
    bool isConnected() const;

    std::optional<ApplicationIdentity> frontmost() override;
    bool activate(quint32 windowId) override;
    bool activateOwnWindow(quint32 windowId, std::optional<quint32> inputTime = {}) override;

    // Whether an EWMH window manager runs (and so decides which window is active).
    bool hasWindowManager();
    // Whether a compositing manager runs on the default screen: only then do translucent
    // windows blend with what is behind them.
    bool compositingManagerRunning();

    // What a window says about its program (its own properties, or its nearest ancestor's).
    std::optional<ApplicationIdentity> identityOf(quint32 windowId);

private:
    // What the worker made: the connection, its root window and the atoms asked at the start.
    struct Opened {
        xcb_connection_t* connection = nullptr;
        quint32 root = 0;
        QHash<QByteArray, quint32> atoms;
    };
    static Opened open(const QByteArray& display);
    // Takes over what the worker made, once, and starts watching the connection's events.
    void adoptConnection();

    quint32 atom(const char* name);
    // A property read in two halves, so that several go out before the first answer is awaited:
    // the request's sequence number (0 for no property), then its value. Every request's reply
    // must be taken or discarded.
    quint32 requestProperty(quint32 window, quint32 property, quint32 type,
                            quint32 maxBytes = 4096);
    QByteArray propertyReply(quint32 cookie);
    QByteArray property(quint32 window, quint32 property, quint32 type, quint32 maxBytes = 4096);
    bool isTkClient(quint32 window, const QByteArray& registry) const;
    // The questions asked of one window on the way up to the one that names its program.
    struct LevelRequests {
        quint32 window = 0;
        quint32 wmClass = 0;
        quint32 pid = 0;
        quint32 ids[2] = {0, 0};
        quint32 tree = 0;
    };
    LevelRequests requestLevel(quint32 window);
    void discard(const LevelRequests& level);
    // identityOf() with the registry and the first window's questions perhaps already sent.
    std::optional<ApplicationIdentity> identityOf(quint32 windowId, quint32 registry,
                                                  std::optional<LevelRequests> first);
    std::optional<quint32> activeWindow();
    // The server's time now, read from a property change on a window of this connection: a
    // request stamped with it is newer than any input the user has given so far.
    quint32 serverTime();
    void sendActiveWindowMessage(quint32 windowId, quint32 source, quint32 time);
    // A round trip: every request sent before has been processed (or has failed) by the server.
    void sync();
    // Notes what a property change means: the active window, whether a window manager runs.
    void notePropertyChange(quint32 window, quint32 property);
    // Takes every event that has arrived, without waiting.
    void takeEvents();
    void readEvents();

    std::future<Opened> m_opening;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    // An unmapped window of this connection whose property changes carry the server time.
    quint32 m_timeWindow = 0;
    bool m_activeMayHaveChanged = false;
    // Last read, until a property change on the root says otherwise.
    std::optional<quint32> m_activeWindow;
    std::optional<bool> m_windowManager;
    QSocketNotifier* m_notifier = nullptr;
    QHash<QByteArray, quint32> m_atoms;
    std::optional<ApplicationIdentity> m_lastReported;
    // The window last found in front, asked about together with which window is in front now.
    std::optional<quint32> m_lastFront;
};

} // namespace penwick
