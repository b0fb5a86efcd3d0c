#pragma once

#include "logging/Log.h"
#include "platform/windows/ApplicationIdentity.h"
#include "platform/windows/FrontmostApplicationSource.h"

#include <QPointer>

#include <optional>

namespace penwick {

class FrontmostApplicationSource;

// Remembers which application was in front when a floating panel opened, so that what the panel
// produces goes back into it and the focus returns to it afterwards. This program itself is never
// remembered (its windows are known by the process id), so opening a panel from the program's
// own window does not try to "return" to it. The remembered window, not just the program, is what
// comes back: a program with several windows gets the one the user was typing in.
//
// Main thread only.
class FrontmostAppTracker {
public:
    // `ownProcessId` identifies this program's windows.
    FrontmostAppTracker(FrontmostApplicationSource* windows, qint64 ownProcessId,
                        Log::Category logCategory);

    // Remembers the frontmost application unless it is this program (then forgets any earlier
    // one). Returns the frontmost application as read, this program included.
    std::optional<ApplicationIdentity> captureFrontmostApp();
    // Asks for the remembered application to come back to the front, then forgets it.
    void restorePreviousApp();
    // Forgets the remembered application, leaving the focus where it is.
    void forgetPreviousApp();

    const std::optional<ApplicationIdentity>& capturedApp() const { return m_capturedApp; }
    void setCapturedApp(std::optional<ApplicationIdentity> app) { m_capturedApp = std::move(app); }
    // The remembered application, forgotten by the tracker.
    std::optional<ApplicationIdentity> takeCapturedApp();

    // Asks for `app`'s window to come to the front; false when that could not be asked for.
    bool activate(const ApplicationIdentity& app);
    // Whether `app`'s window is the one in front now: the only state in which keys posted to
    // "the frontmost application" reach it.
    bool isFrontmost(const ApplicationIdentity& app) const;
    // Whether the frontmost window belongs to this program.
    bool ownProgramIsFrontmost() const;

    // The name the logs use for an application: its desktop file's, else the known table's, else
    // its WM_CLASS.
    static QString displayName(const ApplicationIdentity& app);

    FrontmostApplicationSource* source() const { return m_windows; }
    qint64 ownProcessId() const { return m_ownProcessId; }

private:
    QPointer<FrontmostApplicationSource> m_windows;
    qint64 m_ownProcessId;
    Log::Category m_logCategory;
    std::optional<ApplicationIdentity> m_capturedApp;
};

} // namespace penwick
