#pragma once

#include "platform/windows/ApplicationIdentity.h"

#include <QHash>
#include <QObject>

#include <optional>

namespace penwick {

// The application whose window has the keyboard focus, which is the one keys and pastes reach.
class FrontmostApplicationSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The frontmost application now, or nothing when no window has the focus.
    virtual std::optional<ApplicationIdentity> frontmost() = 0;
    // Gives `windowId` (another program's window) the focus and raises it, as a pager would;
    // false when that could not be asked for. Whether it worked shows in frontmost() once the
    // window manager has acted: callers that depend on it confirm it there.
    virtual bool activate(quint32 windowId) = 0;
    // Gives one of this program's own windows the focus, as the program asking for itself: the
    // request carries `inputTime`, the display server's stamp on the user's input that asked for
    // the window (a hotkey's press), or else a fresh server time, so a window manager that
    // refuses stale requests (focus stealing prevention) honours it. False when that could not be
    // asked for.
    virtual bool activateOwnWindow(quint32 windowId, std::optional<quint32> inputTime = {}) {
        Q_UNUSED(inputTime);
        return activate(windowId);
    }

signals:
    // The frontmost application changed (another application or window came to the front).
    void frontmostChanged();
};

// A frontmost application set by hand, for tests and for sessions where other applications'
// windows cannot be seen.
class InMemoryFrontmostApplication final : public FrontmostApplicationSource {
    Q_OBJECT
public:
    using FrontmostApplicationSource::FrontmostApplicationSource;

    std::optional<ApplicationIdentity> frontmost() override { return m_frontmost; }
    // A window added with addWindow() comes to the front when activated (unless activation is
    // refused with setCanActivate(false) or held back with setActivationFollows(false)).
    bool activate(quint32 windowId) override {
        m_activated.append(windowId);
        if (m_canActivate && m_followActivation && m_windows.contains(windowId))
            setFrontmost(m_windows.value(windowId));
        return m_canActivate;
    }
    bool activateOwnWindow(quint32 windowId, std::optional<quint32> inputTime = {}) override {
        m_activatedOwn.append(windowId);
        m_ownInputTimes.append(inputTime);
        return activate(windowId);
    }

    void addWindow(const ApplicationIdentity& identity) {
        m_windows.insert(identity.windowId, identity);
    }
    void setActivationFollows(bool follows) { m_followActivation = follows; }
    const QList<quint32>& activatedOwn() const { return m_activatedOwn; }
    // The input time each activateOwnWindow() carried.
    const QList<std::optional<quint32>>& ownInputTimes() const { return m_ownInputTimes; }

    void setFrontmost(std::optional<ApplicationIdentity> identity) {
        if (identity == m_frontmost)
            return;
        m_frontmost = std::move(identity);
        emit frontmostChanged();
    }
    void setCanActivate(bool can) { m_canActivate = can; }
    const QList<quint32>& activated() const { return m_activated; }

private:
    std::optional<ApplicationIdentity> m_frontmost;
    QList<quint32> m_activated;
    QList<quint32> m_activatedOwn;
    QList<std::optional<quint32>> m_ownInputTimes;
    QHash<quint32, ApplicationIdentity> m_windows;
    bool m_canActivate = true;
    bool m_followActivation = true;
};

} // namespace penwick
