#pragma once

#include "app/ShellPorts.h"

#include <QObject>
#include <QUrl>

#include <coroutine>
#include <vector>

#include <memory>
#include <optional>

namespace penwick {

class Clock;
struct InviteLinkParams;
class KeyDictationControl;
class Scheduler;
class SnippetExpansionControl;
class UserDefaults;

// The application's reactions: the first appearance of the main window, which connects and
// starts what must run; the sign-in and sign-out reactions, which start and stop the per-user
// services; the routing of opened URLs; and the quit, which stops every service in order. Main
// thread only. Under the test harness the first appearance and the observed changes do nothing.
//
// Work that follows a sign-in and runs later (the workspace restore, the Google session restore,
// the indexers' set-up) belongs to that sign-in: a sign-out, or another sign-in, before it runs
// drops it, so nothing is restarted for an identity that has already gone.
class PenwickApp final : public QObject {
    Q_OBJECT
public:
    // Services of subsystems that arrive later; each is absent (null) until handed in, and every
    // reaction skips what is absent.
    struct PerUserServices {
        HelperPanelPort* helper = nullptr;
        SnippetServicePort* snippets = nullptr;
        PerUserService* keyDictation = nullptr;
        EmbeddingIndexerPort* templateIndexer = nullptr;
        EmbeddingIndexerPort* styleIndexer = nullptr;
    };

    struct Dependencies {
        AccountPort& account;
        TelemetryPort& telemetry;
        WorkspacePort& workspace;
        InfrastructurePort& infrastructure;
        UserDefaults& defaults;
        Scheduler& mainThread;
        const Clock& clock;
        bool underTestHarness = false;
        PerUserServices perUser = {};
    };

    explicit PenwickApp(Dependencies dependencies, QObject* parent = nullptr);
    ~PenwickApp() override;

    void setPerUserServices(const PerUserServices& services) { m_perUser = services; }
    const PerUserServices& perUserServices() const { return m_perUser; }

    // Once per process, and never under the test harness.
    void handleFirstAppearance();
    bool hasAppeared() const { return m_hasAppeared; }
    // The main window's first frame is on screen: what the first appearance leaves for later
    // (the network monitor, whose backend a plugin and a bus question bring up). Once, after
    // the first appearance.
    void handleFirstFrame();

    // The desktop made the program the active application: once the first appearance has run,
    // a stored Apple sign-in is verified again (and, once the permission manager lands, the
    // accessibility state is read again).
    void applicationBecameActive();

    // Acts on authenticated and unauthenticated; the other states change nothing.
    void handleAuthStateChange(AuthState state);
    // Points both embedding indexers at the current workspace and restarts them.
    void configureEmbeddingIndexers();
    // Points the snippet service at the current store (again after a workspace change) without
    // starting or stopping it.
    void configureSnippetService();
    void startServicesAfterAccessibilityGrant(bool granted);

    // An URL the desktop opened in the program (the "penwick:" scheme, or a web invitation link).
    void handleOpenURL(const QUrl& url);
    // The invitation waiting for the root view to show it; null when none.
    const InviteLinkParams* pendingInvite() const { return m_pendingInvite.get(); }
    void clearPendingInvite();

    // The quit: stops the per-user services in order, waits for a sign-out clean-up still
    // running, saves the library and flushes analytics. Safe to call more than once; later calls
    // wait for the first.
    Task<void> terminate();
    bool isTerminating() const { return m_terminating; }

    // What the settings manager starts and pauses when the user flips a switch: snippet
    // expansion and key dictation, started only while a user is signed in.
    std::shared_ptr<SnippetExpansionControl> snippetControlForSettings();
    std::shared_ptr<KeyDictationControl> keyDictationControlForSettings();

    bool isSignedIn() const;

    // The URL as it may be logged: scheme, host and path, never a query or fragment (invitation
    // links carry their token there).
    static QString loggableUrl(const QUrl& url);

Q_SIGNALS:
    void pendingInviteChanged();
    // After the reactions to a sign-in (true) or a sign-out (false), the first one at start
    // included.
    void signedInChanged(bool signedIn);
    void cleanUpFinished();
    void terminated();

private:
    void signIn();
    void signOut();
    // Runs `work` later on the main thread, unless the sign-in it belongs to has ended by then.
    void postForThisSignIn(std::function<void()> work);
    void startCleanUp(std::optional<QString> outgoingUserId);
    // Suspends the awaiting coroutine until `waiters` are resumed.
    struct Wait {
        std::vector<std::coroutine_handle<>>& waiters;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    static void resumeAll(std::vector<std::coroutine_handle<>>& waiters);

    Dependencies m_deps;
    PerUserServices m_perUser;
    bool m_hasAppeared = false;
    bool m_firstFrameHandled = false;
    // Counts sign-ins and sign-outs; deferred sign-in work runs only while it is unchanged.
    quint64 m_session = 0;
    std::optional<QString> m_signedInUserId;
    std::unique_ptr<InviteLinkParams> m_pendingInvite;
    int m_cleanUpsRunning = 0;
    bool m_terminating = false;
    bool m_terminated = false;
    // Coroutines waiting for the clean-ups, and for the first quit to finish.
    std::vector<std::coroutine_handle<>> m_cleanUpWaiters;
    std::vector<std::coroutine_handle<>> m_terminationWaiters;
    std::shared_ptr<SnippetExpansionControl> m_snippetGate;
    std::shared_ptr<KeyDictationControl> m_dictationGate;
};

} // namespace penwick
