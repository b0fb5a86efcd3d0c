#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <memory>

class QDBusServiceWatcher;

namespace penwick {

// Whether the desktop has a tray, and word the moment one starts: a StatusNotifier host on the
// session bus (KDE, Xfce's and LXQt's panels, GNOME's AppIndicator extension), or an XEmbed tray
// on the X display (tint2, trayer, stalonetray, older panels) owning "_NET_SYSTEM_TRAY_S<n>".
//
// Qt settles once a process which of the two its tray item speaks, the first time it is asked;
// asked before either is there, it never finds a host that starts later. So the shell makes no
// QSystemTrayIcon (nor asks Qt about the tray) until this says one is there. Main thread only.
class TrayPresence final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TrayPresence(QObject* parent = nullptr);
    ~TrayPresence() override;

    // A StatusNotifier watcher with a host registered on the session bus.
    static bool statusNotifierHostPresent();
    // An XEmbed tray manager on this X display; false off X11.
    static bool xembedTrayPresent();
    static bool present() { return statusNotifierHostPresent() || xembedTrayPresent(); }

    // Listens for either kind to start; `appeared` is emitted once, when one has.
    void watch();
    bool isWatching() const { return m_watching; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void appeared(const QString& kind);

private Q_SLOTS:
    void hostMayHaveAppeared();

private:
    void trayAppeared(const QString& kind);

    bool m_watching = false;
    std::unique_ptr<QDBusServiceWatcher> m_busWatcher;
    quint32 m_managerAtom = 0;
    quint32 m_traySelection = 0;
};

} // namespace penwick
