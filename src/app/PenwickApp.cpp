#include "app/PenwickApp.h"

#include "ai/RetrievalAssembly.h"
#include "app/ShellPreferences.h"
#include "foundation/Clock.h"
#include "foundation/Scheduler.h"
#include "foundation/UserDefaults.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AppVersion.h"
#include "logging/CrashReportingService.h"
#include "logging/Log.h"
#include "organizations/InviteService.h"

#include <QPointer>

#include <utility>

namespace penwick {

namespace {

using Cat = Log::Category;

// The values the analytics dashboards group by, in Linux's own terms.
const QString kDistributionChannel = SystemFacts::distributionChannel();
const QString kDeviceType = SystemFacts::deviceType();

QString orGone(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("unknown"));
}

QString orgIdText(const std::optional<QString>& orgId) {
    return orgId.value_or(QStringLiteral("personal"));
}

} // namespace

PenwickApp::PenwickApp(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(dependencies), m_perUser(dependencies.perUser) {
    const QPointer<PenwickApp> self(this);
    // The root view's observers: later changes only, and nothing under the test harness.
    m_deps.account.setStateObserver([self](AuthState state) {
        if (self && !self->m_deps.underTestHarness) {
            self->handleAuthStateChange(state);
        }
    });
    m_deps.workspace.setOrgIdObserver([self] {
        if (self && !self->m_deps.underTestHarness) {
            self->configureEmbeddingIndexers();
            self->configureSnippetService();
        }
    });
}

PenwickApp::~PenwickApp() {
    m_deps.account.setStateObserver({});
    m_deps.workspace.setOrgIdObserver({});
}

bool PenwickApp::isSignedIn() const {
    return m_signedInUserId.has_value() && m_deps.account.authState() == AuthState::authenticated;
}

void PenwickApp::handleFirstAppearance() {
    if (m_deps.underTestHarness || m_hasAppeared) {
        return;
    }
    m_hasAppeared = true;
    Log::info(Cat::app, QStringLiteral("App launched"));
    m_deps.telemetry.startTelemetry();
    m_deps.telemetry.connectServices();

    const AppVersion version = AppVersion::current();
    m_deps.telemetry.track(analytics::appLaunched{
        orGone(version.shortVersion), orGone(version.build),
        CrashReportingService::currentSystemVersion(), kDistributionChannel});

    // Wiring points, each set up here without being started once its subsystem lands: the
    // helper panel coordinator with voice mode and the menu-bar hints, the paste feedback
    // sound, the quick-dictation coordinator and the web editor's prewarm.
    configureSnippetService();
    // Wiring point: the accessibility permission poller and its refresh on activation.
    m_deps.infrastructure.configureAIRemoteConfiguration();
    m_deps.workspace.connectCollaborators();
    m_deps.account.startListening();
    QPointer<PenwickApp> self(this);
    spawn([self]() -> Task<void> {
        if (self) {
            co_await self->m_deps.infrastructure.loadAuditQueue();
        }
    });
    m_deps.mainThread.postAfter(std::chrono::milliseconds(2000), [self] {
        if (self) {
            self->m_deps.account.verifyStoredAppleCredential();
        }
    });
}

void PenwickApp::handleFirstFrame() {
    if (!m_hasAppeared || std::exchange(m_firstFrameHandled, true)) {
        return;
    }
    // Until it starts, the monitor holds "connected", as it does without a backend.
    m_deps.infrastructure.startNetworkMonitor();
}

void PenwickApp::applicationBecameActive() {
    if (!m_hasAppeared || m_terminating) {
        return;
    }
    const QPointer<PenwickApp> self(this);
    m_deps.mainThread.post([self] {
        if (self) {
            self->m_deps.account.verifyStoredAppleCredential();
        }
    });
}

void PenwickApp::configureSnippetService() {
    if (!m_perUser.snippets) {
        return;
    }
    m_perUser.snippets->configure();
    Log::info(Cat::snippets,
              QStringLiteral("SnippetService configured with dependencies — start deferred to "
                             "auth.authenticated"),
              {{QStringLiteral("orgId"), orgIdText(m_deps.workspace.currentOrgId())}});
}

void PenwickApp::handleAuthStateChange(AuthState state) {
    if (m_terminating) {
        return;
    }
    switch (state) {
    case AuthState::authenticated:
        signIn();
        break;
    case AuthState::unauthenticated:
        signOut();
        break;
    case AuthState::loading:
    case AuthState::emailVerification:
    case AuthState::onboarding:
        break;
    }
}

void PenwickApp::postForThisSignIn(std::function<void()> work) {
    const QPointer<PenwickApp> self(this);
    const quint64 session = m_session;
    m_deps.mainThread.post([self, session, work = std::move(work)] {
        if (!self || self->m_session != session || !self->isSignedIn()) {
            Log::debug(Cat::app, QStringLiteral("Dropping sign-in work of an ended session"));
            return;
        }
        work();
    });
}

void PenwickApp::signIn() {
    const std::optional<SignedInUser> user = m_deps.account.signedInUser();
    if (!user) {
        return;
    }
    ++m_session;
    m_signedInUserId = user->uid;
    const bool isGoogle = user->provider == QStringLiteral("google.com");
    Log::info(Cat::app, QStringLiteral("Auth settled — configuring workspace & sync"),
              {{QStringLiteral("userId"), user->uid},
               {QStringLiteral("provider"), user->provider},
               {QStringLiteral("isGoogleProvider"), booleanText(isGoogle)}});
    if (shellprefs::crashReportingEnabled(m_deps.defaults)) {
        m_deps.telemetry.setCrashUserId(user->uid);
        Log::debug(Cat::crashReporting, QStringLiteral("Crashlytics user ID set"));
    }
    m_deps.telemetry.identify(user->uid);
    if (user->isNewAccount) {
        m_deps.telemetry.track(analytics::accountCreated{user->provider, kDistributionChannel});
    }
    m_deps.telemetry.track(analytics::sessionStarted{user->provider, !user->isNewAccount});

    const QDateTime signup =
        user->profileCreatedAt.value_or(m_deps.clock.currentDateTime()).toUTC();
    m_deps.telemetry.setUserPropertiesOnce(
        {{QStringLiteral("signup_date"), signup.toString(Qt::ISODate)},
         {QStringLiteral("distribution_channel"), kDistributionChannel},
         {QStringLiteral("auth_provider"), user->provider}});
    // The template count reads the whole library: the properties go out once the store has
    // listed it, which a start leaves until after the first frame.
    m_deps.workspace.whenLibraryListed([self = QPointer<PenwickApp>(this), session = m_session,
                                        email = user->email, name = user->displayName] {
        if (!self || self->m_session != session || !self->isSignedIn())
            return;
        self->m_deps.telemetry.setUserProperties(
            {{QStringLiteral("email"), email},
             {QStringLiteral("display_name"), name},
             {QStringLiteral("device_type"), kDeviceType},
             {QStringLiteral("app_version"), orGone(AppVersion::current().shortVersion)},
             {QStringLiteral("macos_version"), CrashReportingService::currentSystemVersion()},
             {QStringLiteral("template_count"), self->m_deps.workspace.templateCount()},
             {QStringLiteral("category_count"), self->m_deps.workspace.categoryCount()},
             {QStringLiteral("helperwick_enabled"),
              shellprefs::helperWickEnabled(self->m_deps.defaults)},
             {QStringLiteral("dictation_activation_key"),
              shellprefs::dictationActivationKey(self->m_deps.defaults)}});
    });

    m_deps.workspace.giveSyncTheUser(user->uid);
    postForThisSignIn([this] { m_deps.workspace.showPersonalAndRestoreLast(); });

    if (m_perUser.helper) {
        if (m_perUser.helper->startHotkeys()) {
            Log::info(Cat::hotkey,
                      QStringLiteral("HelperWickCoordinator started — hotkeys registered"));
        } else {
            Log::warning(Cat::hotkey,
                         QStringLiteral("HelperWickCoordinator started — the HelperWick shortcut "
                                        "is not registered; the Penwick menu opens it"));
        }
    }
    if (m_perUser.keyDictation && shellprefs::keyDictationEnabled(m_deps.defaults)) {
        m_perUser.keyDictation->start();
    }
    if (m_perUser.snippets && shellprefs::snippetExpansionEnabled(m_deps.defaults) &&
        !m_perUser.snippets->isRunning()) {
        m_perUser.snippets->start();
    }
    if (isGoogle) {
        Log::info(
            Cat::app,
            QStringLiteral("[Google] Post-auth: restoring the Google session from the keyring"));
        postForThisSignIn([this] {
            QPointer<PenwickApp> self(this);
            spawn([self]() -> Task<void> {
                if (self) {
                    co_await self->m_deps.account.restoreGoogleSession();
                }
            });
        });
    }
    postForThisSignIn([this] {
        m_deps.telemetry.setUserProperties(
            {{QStringLiteral("has_organization"), m_deps.workspace.offersOrganization()}});
        configureEmbeddingIndexers();
    });
    Q_EMIT signedInChanged(true);
}

void PenwickApp::signOut() {
    const std::optional<QString> outgoing = m_signedInUserId;
    ++m_session;
    m_signedInUserId.reset();
    Log::info(Cat::app, QStringLiteral("Auth unauthenticated — cleaning up workspace"));
    if (m_perUser.helper) {
        m_perUser.helper->stop();
    }
    if (m_perUser.keyDictation) {
        m_perUser.keyDictation->stop();
    }
    if (m_perUser.snippets) {
        m_perUser.snippets->stop();
    }
    m_deps.telemetry.track(analytics::sessionEnded{});
    m_deps.telemetry.reset();
    m_deps.telemetry.setCrashUserId(QString());
    Log::debug(Cat::crashReporting, QStringLiteral("Crashlytics user ID cleared"));
    if (m_perUser.templateIndexer) {
        m_perUser.templateIndexer->stop();
    }
    if (m_perUser.styleIndexer) {
        m_perUser.styleIndexer->stop();
    }
    startCleanUp(outgoing);
    for (const QString& key : RetrievalAssembly::userScopedKeys()) {
        m_deps.defaults.remove(key);
    }
    m_deps.defaults.remove(QStringLiteral("helperWickRecentTranslateLanguages"));
    m_deps.defaults.remove(QStringLiteral("helperWickPinnedTranslateLanguages"));
    shellprefs::clearPerUserDictationSettings(m_deps.defaults);
    Q_EMIT signedInChanged(false);
}

void PenwickApp::startCleanUp(std::optional<QString> outgoingUserId) {
    ++m_cleanUpsRunning;
    const QPointer<PenwickApp> self(this);
    spawn([self, outgoingUserId]() -> Task<void> {
        if (!self) {
            co_return;
        }
        co_await self->m_deps.workspace.cleanUpAfterSignOut(outgoingUserId);
        if (self) {
            --self->m_cleanUpsRunning;
            Q_EMIT self->cleanUpFinished();
            resumeAll(self->m_cleanUpWaiters);
        }
    });
}

void PenwickApp::configureEmbeddingIndexers() {
    const std::optional<QString> orgId = m_deps.workspace.currentOrgId();
    // Wiring point: the indexers land with the AI services; the one-shot style migrations run
    // with the style indexer.
    if (EmbeddingIndexerPort* indexer = m_perUser.templateIndexer) {
        indexer->stop();
        indexer->configure(orgId);
        indexer->start();
        Log::info(Cat::ai, QStringLiteral("TemplateEmbeddingIndexer configured"),
                  {{QStringLiteral("orgId"), orgIdText(orgId)}});
    }
    if (EmbeddingIndexerPort* indexer = m_perUser.styleIndexer) {
        indexer->stop();
        indexer->configure(orgId);
        indexer->start();
        Log::info(Cat::ai, QStringLiteral("StyleEmbeddingIndexer configured"),
                  {{QStringLiteral("orgId"), orgIdText(orgId)}});
    }
}

void PenwickApp::startServicesAfterAccessibilityGrant(bool granted) {
    if (!granted || m_deps.account.authState() != AuthState::authenticated || !isSignedIn()) {
        return;
    }
    if (m_perUser.snippets && !m_perUser.snippets->isRunning() &&
        shellprefs::snippetExpansionEnabled(m_deps.defaults)) {
        m_perUser.snippets->start();
        Log::info(Cat::snippets,
                  QStringLiteral("Accessibility granted — starting snippet service"));
    }
    if (m_perUser.keyDictation && !m_perUser.keyDictation->isRunning() &&
        shellprefs::keyDictationEnabled(m_deps.defaults)) {
        m_perUser.keyDictation->start();
        Log::info(Cat::voice,
                  QStringLiteral("Accessibility granted — starting Caps Lock dictation service"));
    }
}

QString PenwickApp::loggableUrl(const QUrl& url) {
    return url
        .adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo |
                  QUrl::RemovePort)
        .toString(QUrl::FullyEncoded);
}

void PenwickApp::handleOpenURL(const QUrl& url) {
    const Log::Metadata where{{QStringLiteral("url"), loggableUrl(url)}};
    Log::info(Cat::auth, QStringLiteral("Received URL"), where);
    if (std::optional<InviteLinkParams> invite = m_deps.infrastructure.parseInviteUrl(url)) {
        m_pendingInvite = std::make_unique<InviteLinkParams>(std::move(*invite));
        Q_EMIT pendingInviteChanged();
        return;
    }
    // An invitation link that cannot be used opens the invitation sheet with the reason, rather
    // than nothing at all.
    if (std::optional<QString> problem = m_deps.infrastructure.inviteLinkProblem(url)) {
        m_pendingInvite = std::make_unique<InviteLinkParams>();
        m_pendingInvite->problem = std::move(*problem);
        Q_EMIT pendingInviteChanged();
        return;
    }
    if (m_deps.account.handleGoogleSignInUrl(url)) {
        Log::info(Cat::auth, QStringLiteral("Google Sign-In handled URL"));
        return;
    }
    Log::warning(Cat::auth, QStringLiteral("Unrecognized URL scheme"), where);
}

void PenwickApp::clearPendingInvite() {
    if (m_pendingInvite) {
        m_pendingInvite.reset();
        Q_EMIT pendingInviteChanged();
    }
}

Task<void> PenwickApp::terminate() {
    const QPointer<PenwickApp> self(this);
    if (m_terminating) {
        if (!m_terminated) {
            Wait finished{m_terminationWaiters};
            co_await finished;
        }
        co_return;
    }
    m_terminating = true;
    Log::info(Cat::app, QStringLiteral("Quitting — stopping services"));
    if (m_perUser.helper) {
        m_perUser.helper->stop();
        Log::info(Cat::app, QStringLiteral("Stopped the helper panel"));
    }
    if (m_perUser.templateIndexer) {
        m_perUser.templateIndexer->stop();
    }
    if (m_perUser.styleIndexer) {
        m_perUser.styleIndexer->stop();
    }
    if (m_perUser.snippets) {
        m_perUser.snippets->stop();
        Log::info(Cat::app, QStringLiteral("Stopped snippet expansion"));
    }
    if (m_perUser.keyDictation) {
        m_perUser.keyDictation->stop();
        Log::info(Cat::app, QStringLiteral("Stopped key dictation"));
    }
    // A sign-out clean-up deletes and saves records: quitting in its middle would leave an
    // account's organization data half removed, so the quit waits for it.
    while (self && self->m_cleanUpsRunning > 0) {
        Log::info(Cat::app, QStringLiteral("Waiting for the sign-out clean-up before quitting"));
        Wait cleanedUp{self->m_cleanUpWaiters};
        co_await cleanedUp;
    }
    if (!self) {
        co_return;
    }
    if (m_deps.workspace.saveLibrary()) {
        Log::info(Cat::app, QStringLiteral("Library saved"));
    }
    m_deps.telemetry.flush();
    Log::info(Cat::app, QStringLiteral("All services stopped"));
    m_terminated = true;
    Q_EMIT terminated();
    resumeAll(m_terminationWaiters);
}

void PenwickApp::resumeAll(std::vector<std::coroutine_handle<>>& waiters) {
    std::vector<std::coroutine_handle<>> ready;
    ready.swap(waiters);
    for (const std::coroutine_handle<> handle : ready) {
        handle.resume();
    }
}

std::shared_ptr<SnippetExpansionControl> PenwickApp::snippetControlForSettings() {
    if (!m_snippetGate) {
        m_snippetGate = makeSignedInSnippetGate(*this);
    }
    return m_snippetGate;
}

std::shared_ptr<KeyDictationControl> PenwickApp::keyDictationControlForSettings() {
    if (!m_dictationGate) {
        m_dictationGate = makeSignedInDictationGate(*this);
    }
    return m_dictationGate;
}

} // namespace penwick
