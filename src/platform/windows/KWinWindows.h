#pragma once

#include "foundation/Scheduler.h"

#include <QDBusConnection>
#include <QJsonObject>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QDBusMessage;

namespace penwick {

// The window that has the keyboard focus under KWin, as a script run by KWin describes it:
// whether it is a Wayland client (whose input method reports its caret relative to the window)
// and where its surface lies on the screen, which is XWayland's.
struct KWinFocusedWindow {
    QRect surface;
    bool wayland = false;

    // The window of the script's answer; none when no window has the focus, or for anything
    // unreadable.
    static std::optional<KWinFocusedWindow> fromAnswer(const QJsonObject& answer);
};

// Asks KWin where the focused window is. KWin tells no client where windows are, but its
// scripting interface on the session bus runs a script for any program of the session: the
// script, written to a file of this user's alone and removed once done, sends its answer back
// to this object, which takes it only from the connection that owns KWin's name (the one that
// answered the loading) and only within AnswerLimit. Asking never waits: the answer is kept for
// the caret placement that comes later. Main thread only, as QtDBus is.
class KWinWindows final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration AnswerLimit = std::chrono::milliseconds(1000);
    // How old an answer refresh() asks again after.
    static constexpr Duration RefreshAfter = std::chrono::milliseconds(1000);
    static inline const QString Path = QStringLiteral("/com/vantu/penwick/KWinWindows");
    static inline const QString Interface = QStringLiteral("com.vantu.penwick.KWinWindows1");

    KWinWindows(QDBusConnection connection, Scheduler& scheduler, QObject* parent = nullptr);
    ~KWinWindows() override;

    // Serves the answers' object on the connection; false when it cannot. The last one
    // published is the one caretOnScreen() reads.
    bool publish();
    static const KWinWindows* published();

    // Asks anew (the focus moved on): an ask under way is dropped, and what was known is
    // forgotten until the answer comes.
    void ask();
    // Asks again when the last ask is older than RefreshAfter and none is under way (the window
    // may have moved), keeping what is known until the answer comes.
    void refresh();
    bool isAsking() const { return m_pending != nullptr; }
    // The answer to the last ask; none while asking, or when KWin did not answer in time.
    std::optional<KWinFocusedWindow> focusedWindow() const { return m_window; }

signals:
    // An ask ended, answered or not.
    void finished();

private:
    class Endpoint;
    struct Pending;

    void loaded(quint64 serial, const QDBusMessage& reply);
    void answered(const QDBusMessage& message);
    void start();
    // Ends the ask under way; `answer` when KWin answered it.
    void end(std::optional<std::optional<KWinFocusedWindow>> answer);

    QDBusConnection m_connection;
    Scheduler& m_scheduler;
    Endpoint* m_endpoint = nullptr;
    bool m_published = false;
    quint64 m_serial = 0;
    std::unique_ptr<Pending> m_pending;
    std::optional<KWinFocusedWindow> m_window;
    std::optional<MonoTime> m_askedAt;
};

} // namespace penwick
