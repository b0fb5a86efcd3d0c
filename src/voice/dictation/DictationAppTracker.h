#pragma once

#include "platform/windows/ApplicationIdentity.h"

#include <QPointer>

#include <optional>

namespace penwick {

class FrontmostApplicationSource;

// Remembers the application that was in front when a dictation began, so the result can be
// pasted into it and the focus given back to it. This program itself is never remembered: with
// it in front there is no application to paste into.
class DictationAppTracker {
public:
    // `ownProcessId` identifies this program's windows.
    DictationAppTracker(FrontmostApplicationSource* frontmost, qint64 ownProcessId);

    void captureFrontmostApp();
    // Remembers `app` as the one in front, when the caller knows it better than the window
    // manager does at this moment (this program's own window is still in front); this program
    // itself is still never remembered.
    void rememberApp(std::optional<ApplicationIdentity> app);
    // Activates the remembered application (when there is one) and forgets it.
    void restorePreviousApp();
    // Gives `app`'s window the focus; false when that could not be asked for.
    bool activate(const ApplicationIdentity& app);

    const std::optional<ApplicationIdentity>& capturedApp() const { return m_captured; }
    std::optional<ApplicationIdentity> takeCapturedApp() { return std::exchange(m_captured, {}); }
    // The product's id of the remembered application; nothing when none or it has none.
    std::optional<QString> capturedBundleId() const;

private:
    QPointer<FrontmostApplicationSource> m_frontmost;
    qint64 m_ownProcessId;
    std::optional<ApplicationIdentity> m_captured;
};

} // namespace penwick
