#include "voice/dictation/DictationAppTracker.h"

#include "logging/Log.h"
#include "platform/windows/FrontmostApplicationSource.h"

namespace penwick {

namespace {
QString displayName(const ApplicationIdentity& app) {
    if (auto known = KnownApplications::applicationIdFor(app)) {
        for (const auto& entry : KnownApplications::entries()) {
            if (entry.applicationId == *known)
                return entry.displayName;
        }
    }
    return app.wmClass.isEmpty() ? app.applicationId() : app.wmClass;
}
} // namespace

DictationAppTracker::DictationAppTracker(FrontmostApplicationSource* frontmost, qint64 ownProcessId)
    : m_frontmost(frontmost), m_ownProcessId(ownProcessId) {}

void DictationAppTracker::captureFrontmostApp() {
    std::optional<ApplicationIdentity> front =
        m_frontmost ? m_frontmost->frontmost() : std::nullopt;
    if (front && front->processId == m_ownProcessId)
        front.reset();
    m_captured = front;
    Log::debug(
        Log::Category::voice, QStringLiteral("Captured active app"),
        {{QStringLiteral("app"), m_captured ? displayName(*m_captured) : QStringLiteral("none")}});
}

void DictationAppTracker::rememberApp(std::optional<ApplicationIdentity> app) {
    if (app && app->processId == m_ownProcessId)
        app.reset();
    m_captured = std::move(app);
}

void DictationAppTracker::restorePreviousApp() {
    if (!m_captured) {
        Log::debug(Log::Category::voice,
                   QStringLiteral("No previous app to restore — staying in Penwick"));
        return;
    }
    const ApplicationIdentity app = *std::exchange(m_captured, {});
    Log::debug(Log::Category::voice, QStringLiteral("Restoring previous app"),
               {{QStringLiteral("app"), displayName(app)}});
    activate(app);
}

bool DictationAppTracker::activate(const ApplicationIdentity& app) {
    return m_frontmost && app.windowId && m_frontmost->activate(app.windowId);
}

std::optional<QString> DictationAppTracker::capturedBundleId() const {
    if (!m_captured)
        return std::nullopt;
    const QString id = m_captured->applicationId();
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

} // namespace penwick
