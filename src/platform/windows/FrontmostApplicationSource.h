#pragma once

#include "platform/windows/ApplicationIdentity.h"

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
    // Gives `windowId` the focus and raises it; false when that could not be asked for.
    virtual bool activate(quint32 windowId) = 0;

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
    bool activate(quint32 windowId) override {
        m_activated.append(windowId);
        return m_canActivate;
    }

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
    bool m_canActivate = true;
};

} // namespace penwick
