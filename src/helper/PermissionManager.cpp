#include "helper/PermissionManager.h"

#include "logging/Log.h"

#include <QPointer>

namespace penwick {

namespace {
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

PermissionManager::PermissionManager(std::function<bool()> isTrusted, Scheduler& scheduler,
                                     QObject* parent)
    : QObject(parent), m_isTrusted(std::move(isTrusted)), m_scheduler(scheduler) {}

PermissionManager::~PermissionManager() {
    if (m_timer)
        m_scheduler.cancel(*m_timer);
}

void PermissionManager::setEventTapActive(bool active) {
    if (m_eventTapActive == active)
        return;
    m_eventTapActive = active;
    Log::info(Log::Category::settings, QStringLiteral("Key observer status changed"),
              {{QStringLiteral("active"), boolText(active)}});
}

void PermissionManager::startPolling() {
    if (m_timer) {
        Log::debug(Log::Category::settings, QStringLiteral("PermissionManager already polling"));
        return;
    }
    m_accessibilityGranted = m_isTrusted && m_isTrusted();
    const QPointer<PermissionManager> self(this);
    m_timer = m_scheduler.postAfter(PollInterval, [self] {
        if (self)
            self->tick();
    });
    Log::info(Log::Category::settings, QStringLiteral("PermissionManager started polling"));
}

void PermissionManager::tick() {
    const bool trusted = m_isTrusted && m_isTrusted();
    if (trusted != m_accessibilityGranted) {
        m_accessibilityGranted = trusted;
        Log::info(Log::Category::settings, QStringLiteral("Accessibility permission changed"),
                  {{QStringLiteral("granted"), boolText(trusted)}});
    }
    const QPointer<PermissionManager> self(this);
    m_timer = m_scheduler.postAfter(PollInterval, [self] {
        if (self)
            self->tick();
    });
}

void PermissionManager::refresh() {
    const bool trusted = m_isTrusted && m_isTrusted();
    if (trusted == m_accessibilityGranted)
        return;
    m_accessibilityGranted = trusted;
    Log::info(Log::Category::settings, QStringLiteral("Accessibility permission refreshed"),
              {{QStringLiteral("granted"), boolText(trusted)}});
}

} // namespace penwick
