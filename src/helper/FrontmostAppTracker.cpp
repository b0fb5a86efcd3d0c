#include "helper/FrontmostAppTracker.h"

#include "platform/windows/DesktopEntry.h"
#include "platform/windows/FrontmostApplicationSource.h"

namespace penwick {

FrontmostAppTracker::FrontmostAppTracker(FrontmostApplicationSource* windows, qint64 ownProcessId,
                                         Log::Category logCategory)
    : m_windows(windows), m_ownProcessId(ownProcessId), m_logCategory(logCategory) {}

std::optional<ApplicationIdentity> FrontmostAppTracker::captureFrontmostApp() {
    std::optional<ApplicationIdentity> front = m_windows ? m_windows->frontmost() : std::nullopt;
    m_capturedApp = front && front->processId == m_ownProcessId ? std::nullopt : front;
    // Its id, not its display name: that one is read from the desktop files, no work for the key.
    Log::debug(m_logCategory, QStringLiteral("Captured active app"),
               {{QStringLiteral("app"),
                 m_capturedApp ? m_capturedApp->applicationId() : QStringLiteral("none")}});
    return front;
}

void FrontmostAppTracker::restorePreviousApp() {
    if (!m_capturedApp) {
        Log::debug(m_logCategory,
                   QStringLiteral("No previous app to restore — staying in Penwick"));
        return;
    }
    Log::debug(m_logCategory, QStringLiteral("Restoring previous app"),
               {{QStringLiteral("app"), displayName(*m_capturedApp)}});
    activate(*m_capturedApp);
    m_capturedApp.reset();
}

void FrontmostAppTracker::forgetPreviousApp() {
    if (!m_capturedApp)
        return;
    Log::debug(m_logCategory, QStringLiteral("Focus went elsewhere — not restoring previous app"),
               {{QStringLiteral("app"), displayName(*m_capturedApp)}});
    m_capturedApp.reset();
}

std::optional<ApplicationIdentity> FrontmostAppTracker::takeCapturedApp() {
    return std::exchange(m_capturedApp, std::nullopt);
}

bool FrontmostAppTracker::activate(const ApplicationIdentity& app) {
    return m_windows && app.windowId && m_windows->activate(app.windowId);
}

bool FrontmostAppTracker::isFrontmost(const ApplicationIdentity& app) const {
    const auto front = m_windows ? m_windows->frontmost() : std::nullopt;
    if (!front)
        return false;
    if (app.windowId)
        return front->windowId == app.windowId;
    // A Wayland program, named by the input method and by no window of X11's: the same program
    // has the input method's focus again. One the input method does not name is never confirmed.
    return !app.wmClass.isEmpty() && !front->windowId && front->wmClass == app.wmClass &&
           front->wmInstance == app.wmInstance;
}

bool FrontmostAppTracker::ownProgramIsFrontmost() const {
    const auto front = m_windows ? m_windows->frontmost() : std::nullopt;
    return front && front->processId == m_ownProcessId;
}

QString FrontmostAppTracker::displayName(const ApplicationIdentity& app) {
    return displayNameFor(app);
}

} // namespace penwick
