#pragma once

#include "foundation/Scheduler.h"

#include <QObject>
#include <QProperty>

#include <functional>
#include <optional>

namespace penwick {

// Whether the program may reach other applications (observe and post keys, paste into them),
// kept as an observable copy that is read again once a second from startPolling() on, so screens
// and services react when it changes. On this platform that is an X11 session whose server offers
// XTEST; a Wayland-only session never is. It also says whether snippet expansion's key observation
// (the XRecord context) runs. There is no settings pane to open here: the sentence of the session
// says why the features are off.
//
// Main thread only; the poll runs on the scheduler.
class PermissionManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY
                   accessibilityGrantedChanged BINDABLE bindableAccessibilityGranted)
    Q_PROPERTY(bool eventTapActive READ eventTapActive WRITE setEventTapActive NOTIFY
                   eventTapActiveChanged BINDABLE bindableEventTapActive)
public:
    static constexpr Duration PollInterval = std::chrono::seconds(1);

    // `isTrusted` answers whether keys can reach other applications now.
    PermissionManager(std::function<bool()> isTrusted, Scheduler& scheduler,
                      QObject* parent = nullptr);
    ~PermissionManager() override;

    bool accessibilityGranted() const { return m_accessibilityGranted; }
    QBindable<bool> bindableAccessibilityGranted() { return &m_accessibilityGranted; }
    bool eventTapActive() const { return m_eventTapActive; }
    // Written by the key observation's owner; a change is logged.
    void setEventTapActive(bool active);
    QBindable<bool> bindableEventTapActive() { return &m_eventTapActive; }

    // Reads the trust now and then once a second; a second call changes nothing.
    void startPolling();
    bool isPolling() const { return m_timer.has_value(); }
    // Reads the trust once, now (the program became active again).
    void refresh();

Q_SIGNALS:
    void accessibilityGrantedChanged();
    void eventTapActiveChanged();

private:
    void tick();

    std::function<bool()> m_isTrusted;
    Scheduler& m_scheduler;
    std::optional<TimerId> m_timer;
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PermissionManager, bool, m_accessibilityGranted, false,
                                         &PermissionManager::accessibilityGrantedChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PermissionManager, bool, m_eventTapActive, false,
                                         &PermissionManager::eventTapActiveChanged)
};

} // namespace penwick
