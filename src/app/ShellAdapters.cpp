#include "app/ShellAdapters.h"

#include "accounts/AuthService.h"
#include "accounts/NetworkMonitor.h"
#include "accounts/SyncService.h"
#include "app/AppServices.h"
#include "logging/AnalyticsService.h"
#include "logging/BreadcrumbService.h"
#include "logging/CrashReportingService.h"
#include "logging/Log.h"
#include "model/UserProfile.h"
#include "organizations/AuditLogService.h"
#include "organizations/EncryptionService.h"
#include "organizations/InviteService.h"
#include "settings/ActivationTracker.h"
#include "settings/DailyActivityTracker.h"
#include "templates/TemplateStore.h"

namespace penwick {

namespace {

class AccountAdapter final : public AccountPort {
public:
    AccountAdapter(AppServices& services) : m_services(services) {}
    ~AccountAdapter() override { QObject::disconnect(m_connection); }

    AuthService& auth() const { return *m_services.auth.accounts.auth; }

    AuthState authState() const override { return auth().authState(); }

    std::optional<SignedInUser> signedInUser() const override {
        const AuthUserPtr& user = auth().currentUser();
        if (!user) {
            return std::nullopt;
        }
        SignedInUser signedIn;
        signedIn.uid = user->uid();
        signedIn.email = user->email().value_or(QString());
        signedIn.displayName = user->displayName().value_or(QString());
        signedIn.provider = authprovider::rawValue(auth().currentProvider());
        signedIn.isNewAccount = auth().isNewAccount();
        if (const auto& profile = auth().userProfile()) {
            signedIn.profileCreatedAt = profile->createdAt();
        }
        return signedIn;
    }

    void startListening() override {
        auth().startListening(m_services.workspace.manager->container().mainContext());
    }

    void setStateObserver(std::function<void(AuthState)> observer) override {
        QObject::disconnect(m_connection);
        if (observer) {
            m_connection = QObject::connect(&auth(), &AuthService::authStateChanged, &auth(),
                                            std::move(observer));
        }
    }

    Task<void> restoreGoogleSession() override { return auth().restoreGoogleSession(); }
    void verifyStoredAppleCredential() override { auth().verifyStoredAppleCredential(); }
    // The embedded Google step completes without a browser, so no redirect ever arrives; a
    // hosted Google client offers its URL handler here.
    bool handleGoogleSignInUrl(const QUrl&) override { return false; }

private:
    AppServices& m_services;
    QMetaObject::Connection m_connection;
};

class TelemetryAdapter final : public TelemetryPort {
public:
    TelemetryAdapter(AppServices& services) : m_services(services) {}

    const LoggingAssembly& logging() const { return m_services.analytics.telemetry; }

    void startTelemetry() override {
        logging().crashReporting->configure();
        logging().crashReporting->installLogHooks(m_services.environment.mainThread);
        BreadcrumbService::shared().add(QStringLiteral("App launched"),
                                        BreadcrumbService::BreadcrumbType::system,
                                        QStringLiteral("app"));
        logging().analytics->configure();
        AnalyticsService::installErrorHook(logging().analytics, m_services.environment.mainThread);
    }
    void connectServices() override {
        m_services.analytics.settings.connectAnalytics(logging().analytics.get());
    }
    void track(const AnalyticsEvent& event) override { logging().analytics->track(event); }
    void identify(const QString& userId) override { logging().analytics->identify(userId); }
    void setUserPropertiesOnce(const QVariantMap& properties) override {
        logging().analytics->setUserPropertiesOnce(properties);
    }
    void setUserProperties(const QVariantMap& properties) override {
        logging().analytics->setUserProperties(properties);
    }
    void reset() override { logging().analytics->reset(); }
    void setCrashUserId(const QString& userId) override {
        if (CrashlyticsProtocol* reporter = logging().crashReporting->crashlytics()) {
            reporter->setUserID(userId);
        }
    }
    void flush() override { logging().analytics->flush(); }

private:
    AppServices& m_services;
};

class WorkspaceAdapter final : public WorkspacePort {
public:
    WorkspaceAdapter(AppServices& services) : m_services(services) {}
    ~WorkspaceAdapter() override { QObject::disconnect(m_connection); }

    WorkspaceManager& manager() const { return *m_services.workspace.manager; }
    std::shared_ptr<TemplateStore> store() const {
        return TemplatesAssembly::currentStore(manager());
    }

    void connectCollaborators() override {
        const auto& settings = m_services.analytics.settings;
        const auto& analytics = m_services.analytics.telemetry.analytics;
        m_services.workspace.connect({m_services.auth.accounts.auth, m_services.auth.accounts.sync,
                                      m_services.auth.organizations.encryption,
                                      settings.dailyActivity, settings.activation, analytics});
        if (const auto current = manager().currentStore()) {
            current->setActivityTracker(settings.dailyActivity);
            current->setActivationTracker(settings.activation);
            current->setAnalyticsService(analytics);
        }
    }
    void giveSyncTheUser(const QString& userId) override {
        SyncService& sync = *m_services.auth.accounts.sync;
        sync.setModelContext(&manager().container().mainContext());
        sync.setCurrentUserId(userId);
    }
    void showPersonalAndRestoreLast() override {
        manager().setAvailableWorkspaces({Workspace::personal()});
        manager().setCurrentWorkspace(Workspace::personal());
        manager().restoreLastWorkspace();
    }
    Task<void> cleanUpAfterSignOut(std::optional<QString> outgoingUserId) override {
        return manager().handleSignOut(std::move(outgoingUserId));
    }
    std::optional<QString> currentOrgId() const override {
        const auto current = store();
        return current ? current->orgId() : std::nullopt;
    }
    qint64 templateCount() const override {
        const auto current = store();
        return current ? current->totalTemplateCount() : 0;
    }
    void whenLibraryListed(std::function<void()> then) override {
        const auto current = store();
        if (!current || current->listsComputed()) {
            then();
            return;
        }
        // Once; a store replaced before it listed takes the wait with it.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(current.get(), &TemplateStore::listsComputedChanged, current.get(),
                                 [once, then = std::move(then)] {
                                     QObject::disconnect(*once);
                                     then();
                                 });
    }
    qint64 categoryCount() const override {
        const auto current = manager().currentStore();
        return current ? qint64(current->categories().size()) : 0;
    }
    bool offersOrganization() const override {
        const QList<Workspace> offered = manager().availableWorkspaces();
        return std::any_of(offered.begin(), offered.end(),
                           [](const Workspace& w) { return w.type.isOrganization(); });
    }
    void setOrgIdObserver(std::function<void()> observer) override {
        QObject::disconnect(m_connection);
        if (!observer) {
            return;
        }
        m_lastOrgId = currentOrgId();
        m_connection = QObject::connect(&manager(), &WorkspaceManager::currentStoreChanged,
                                        &manager(), [this, observer = std::move(observer)] {
                                            const auto orgId = currentOrgId();
                                            if (orgId == m_lastOrgId) {
                                                return;
                                            }
                                            m_lastOrgId = orgId;
                                            observer();
                                        });
    }
    bool saveLibrary() override {
        // A temporary library keeps nothing past the process: saving it saves nothing.
        if (manager().storeIsTemporary()) {
            Log::warning(Log::Category::app,
                         QStringLiteral("Library not saved — this session worked on a temporary "
                                        "library because the library file could not be opened"));
            return false;
        }
        const auto current = manager().currentStore();
        return current && current->save();
    }

private:
    AppServices& m_services;
    QMetaObject::Connection m_connection;
    std::optional<QString> m_lastOrgId;
};

class InfrastructureAdapter final : public InfrastructurePort {
public:
    InfrastructureAdapter(AppServices& services) : m_services(services) {}

    void startNetworkMonitor() override { m_services.platform.networkMonitor->start(); }
    void configureAIRemoteConfiguration() override { m_services.ai.ai.start(); }
    Task<void> loadAuditQueue() override {
        return m_services.auth.organizations.auditLog->loadPendingEntries();
    }
    std::optional<InviteLinkParams> parseInviteUrl(const QUrl& url) const override {
        return m_services.auth.organizations.invites->parseInviteURL(
            url.toString(QUrl::FullyEncoded));
    }
    std::optional<QString> inviteLinkProblem(const QUrl& url) const override {
        return m_services.auth.organizations.invites->unusableLinkProblem(
            url.toString(QUrl::FullyEncoded));
    }

private:
    AppServices& m_services;
};

} // namespace

ShellAdapters::ShellAdapters(AppServices& services)
    : m_account(std::make_unique<AccountAdapter>(services)),
      m_telemetry(std::make_unique<TelemetryAdapter>(services)),
      m_workspace(std::make_unique<WorkspaceAdapter>(services)),
      m_infrastructure(std::make_unique<InfrastructureAdapter>(services)),
      m_snippets(makeSnippetServiceAdapter(services)) {}

ShellAdapters::~ShellAdapters() = default;

} // namespace penwick
