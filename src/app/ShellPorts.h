#pragma once

// What the start-up, the sign-in and sign-out reactions and the quit drive, as narrow interfaces:
// the app implements them over the real services (ShellAdapters), the tests with recording fakes,
// so the order of every reaction can be checked call by call.

#include "accounts/AuthTypes.h"
#include "foundation/Task.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace penwick {

class PermissionManager;

class AnalyticsEvent;
struct InviteLinkParams;

// The account signed in at the moment of a reaction.
struct SignedInUser {
    QString uid;
    QString email;       // empty when the account has none
    QString displayName; // empty when the account has none
    QString provider;    // "password", "apple.com" or "google.com"
    bool isNewAccount = false;
    // When the stored profile was created; none without a profile.
    std::optional<QDateTime> profileCreatedAt;
};

// The authentication service as the shell meets it.
class AccountPort {
public:
    virtual ~AccountPort() = default;
    virtual AuthState authState() const = 0;
    virtual std::optional<SignedInUser> signedInUser() const = 0;
    // Follows the hosted authentication state from now on; `observer` gets each later change.
    virtual void startListening() = 0;
    virtual void setStateObserver(std::function<void(AuthState)> observer) = 0;
    virtual Task<void> restoreGoogleSession() = 0;
    virtual void verifyStoredAppleCredential() = 0;
    // Offers a URL to the Google sign-in client; true when it was the redirect of its own flow.
    virtual bool handleGoogleSignInUrl(const QUrl& url) = 0;
};

// Analytics and the crash reporter.
class TelemetryPort {
public:
    virtual ~TelemetryPort() = default;
    // Configures crash reporting and analytics and fills the log hooks.
    virtual void startTelemetry() = 0;
    // Gives the analytics service to the services that report to it.
    virtual void connectServices() = 0;
    virtual void track(const AnalyticsEvent& event) = 0;
    virtual void identify(const QString& userId) = 0;
    virtual void setUserPropertiesOnce(const QVariantMap& properties) = 0;
    virtual void setUserProperties(const QVariantMap& properties) = 0;
    virtual void reset() = 0;
    // Sets the crash reporter's user id; "" clears it.
    virtual void setCrashUserId(const QString& userId) = 0;
    virtual void flush() = 0;
};

// The workspace manager, its current template store and the sync service's bookkeeping.
class WorkspacePort {
public:
    virtual ~WorkspacePort() = default;
    // Gives the workspace manager and the current store their collaborators.
    virtual void connectCollaborators() = 0;
    // Gives the sync service the library's context and then the user.
    virtual void giveSyncTheUser(const QString& userId) = 0;
    // Offers only the personal workspace, makes it current and restores the user's last one.
    virtual void showPersonalAndRestoreLast() = 0;
    // The sign-out clean-up of the workspace manager; never fails.
    virtual Task<void> cleanUpAfterSignOut(std::optional<QString> outgoingUserId) = 0;
    virtual std::optional<QString> currentOrgId() const = 0;
    // Reads every template of the current store: ask once whenLibraryListed() has answered.
    virtual qint64 templateCount() const = 0;
    virtual qint64 categoryCount() const = 0;
    // Runs `then` once the current store has worked out its lists: at once when it has (or has
    // no store), else when it does, which a start leaves until the main window's first frame.
    virtual void whenLibraryListed(std::function<void()> then) = 0;
    virtual bool offersOrganization() const = 0;
    // `observer` gets each later change of the current store's organization id.
    virtual void setOrgIdObserver(std::function<void()> observer) = 0;
    // Writes the library's pending changes; false when that failed (the store logs why).
    virtual bool saveLibrary() = 0;
};

// Background work of the start-up that does not depend on the user.
class InfrastructurePort {
public:
    virtual ~InfrastructurePort() = default;
    virtual void startNetworkMonitor() = 0;
    // Fetches the remote configuration of the AI prompt templates in a task of its own.
    virtual void configureAIRemoteConfiguration() = 0;
    virtual Task<void> loadAuditQueue() = 0;
    virtual std::optional<InviteLinkParams> parseInviteUrl(const QUrl& url) const = 0;
    // Why an invitation link parseInviteUrl() gives nothing for cannot be used; none for other
    // links.
    virtual std::optional<QString> inviteLinkProblem(const QUrl& url) const = 0;
};

// A service that runs only while a user is signed in.
class PerUserService {
public:
    virtual ~PerUserService() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// Snippet expansion in other applications.
class SnippetServicePort : public PerUserService {
public:
    // Points the service at the current workspace's template store and rebuilds its keyword
    // cache; neither starts nor stops it.
    virtual void configure() = 0;
    // Keeps the service but ignores every key until started again (the preference turned off).
    virtual void pause() = 0;
    // The trigger character and the suggestion panel, as the settings change them.
    virtual void updateTriggerPrefix(const QString& prefix) { (void)prefix; }
    virtual void hideSuggestions() {}
    // The main window's first frame is on screen. Reading the library into the keyword cache
    // (a set-up's, a start's) waits for it; a start asked for before it counts as running and
    // starts then, with the whole library.
    virtual void firstFrameDrawn() {}
};

// An embedding indexer, pointed at one workspace at a time.
class EmbeddingIndexerPort {
public:
    virtual ~EmbeddingIndexerPort() = default;
    virtual void stop() = 0;
    virtual void configure(const std::optional<QString>& orgId) = 0;
    virtual void start() = 0;
};

// The helper panel's coordinator.
class HelperPanelPort {
public:
    virtual ~HelperPanelPort() = default;
    // Registers the panel's global hotkeys; false when one of them was refused.
    virtual bool startHotkeys() = 0;
    virtual void stop() = 0;
    // Toggles the panel, as the tray's row does.
    virtual void statusItemTapped() = 0;
    // The commands of the menus and of `penwick --open-helper` and the like: each as the
    // hotkey does it, over whatever application is in front.
    virtual void toggle() { statusItemTapped(); }
    virtual void open() {}
    virtual void close() {}
    // Whether the panel is on screen now.
    virtual bool isShowing() const { return false; }
    // Whether keys can reach other applications, for the settings pages that say what is
    // missing; none without the panel's services.
    virtual PermissionManager* permissions() { return nullptr; }
};

} // namespace penwick
