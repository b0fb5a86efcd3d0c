// The accounts road and the organizations road, written once and run on both backends: the
// embedded default and the remote one against loopback fakes of the hosted services.
#include "BackendProject.h"
#include "accounts/AccountsAssembly.h"
#include "accounts/AuthService.h"
#include "accounts/GoogleKeychainHelper.h"
#include "accounts/NetworkMonitor.h"
#include "accounts/SyncService.h"
#include "foundation/NotificationCenter.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"
#include "model/UserProfile.h"
#include "model/WorkspaceAssembly.h"
#include "model/WorkspaceManager.h"
#include "organizations/AcceptInvitationViewModel.h"
#include "organizations/EncryptionService.h"
#include "organizations/InviteService.h"
#include "organizations/KeyRecoveryService.h"
#include "organizations/OrganizationService.h"
#include "organizations/OrganizationsAssembly.h"
#include "organizations/OutsideProducer.h"
#include "platform/cloud/ServiceReachabilityPathSource.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "support/LogCapture.h"
#include "templates/TemplatesAssembly.h"

#include <QDirIterator>
#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

Task<std::optional<LocalIdentity>> chooseIdentity(std::optional<LocalIdentity> identity) {
    co_return identity;
}

const LocalIdentity kGail{QStringLiteral("google-sub-gail"), QStringLiteral("gail@example.com"),
                          QStringLiteral("Gail")};

// One computer running the app as the shell builds it: its own keychain and preferences, the
// hosted backends of the project, the organization, workspace and accounts services.
struct Computer {
    Computer(const QString& dir, BackendProject& project, VirtualScheduler& scheduler,
             InMemoryKeychain& keychain, std::optional<LocalIdentity> google = std::nullopt)
        : project(project), keychain(keychain),
          cloud(project.open(dir, keychain, [google] { return chooseIdentity(google); })),
          orgs({keychain, cloud->documents(), scheduler, scheduler, nullptr,
                dir + QStringLiteral("/pendingAuditEntries.json")}),
          templates(scheduler, defaults, notifications),
          workspace({std::make_unique<ModelContainer>(
                         WorkspaceManager::modelSchema(),
                         ModelConfiguration::file(dir + QStringLiteral("/penwick.store"))),
                     false},
                    templates.storeFactory(), defaults),
          accounts({cloud->auth(), cloud->google(), cloud->documents(), keychain, defaults,
                    scheduler, orgs.encryption.get()}) {
        workspace.connect({accounts.auth, accounts.sync, orgs.encryption, {}, {}, {}});
    }

    AuthService& service() { return *accounts.auth; }
    ModelContext& context() { return workspace.manager->container().mainContext(); }
    void startListening() {
        service().startListening(context());
        project.settle();
    }
    // Makes the account and signs in with its password, which the session keeps for the backup.
    QString signUp(const QString& email, const QString& password, const QString& name) {
        project.run(cloud->createAccount(email, password, name));
        startListening();
        project.run(service().signIn(email, password));
        EXPECT_EQ(service().authState(), AuthState::authenticated);
        EXPECT_TRUE(service().userProfile());
        return service().currentUser()->uid();
    }
    std::optional<QByteArray> storedKey(const QString& orgId, const QString& userId) const {
        return keychain.item(EncryptionService::kOrgKeyService,
                             EncryptionService::orgKeyAccount(orgId, userId));
    }

    BackendProject& project;
    InMemoryKeychain& keychain;
    UserDefaults defaults;
    std::unique_ptr<DeviceCloud> cloud;
    OrganizationsAssembly orgs;
    NotificationCenter notifications;
    TemplatesAssembly templates;
    WorkspaceAssembly workspace;
    AccountsAssembly accounts;
};

class BackendFlowsTest : public ::testing::TestWithParam<Backend> {
protected:
    VirtualScheduler scheduler;
    LogCapture log;
    QTemporaryDir dir;
    BackendProject project{GetParam(), scheduler};

    // Every line of the log is free of every secret, and every file under the folder too.
    void expectNoSecretLeaked(const QStringList& secrets) {
        for (const QString& line : log.lines()) {
            for (const QString& secret : secrets) {
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
            }
        }
        QDirIterator files(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            for (const QString& secret : secrets) {
                EXPECT_FALSE(content.contains(secret.toUtf8())) << file.fileName().toStdString();
            }
        }
    }
    // On the remote backend everything went over the services' HTTP APIs, with no secret (nor
    // anything else) in a URL's query.
    void expectRemoteTraffic() {
        if (project.backend() != Backend::remote) {
            return;
        }
        EXPECT_GT(project.service()->commitCount(), 0);
        for (const LoopbackHttpServer* server :
             {&project.identity()->server, &project.service()->server}) {
            EXPECT_FALSE(server->requests().isEmpty());
            for (const auto& request : server->requests()) {
                EXPECT_FALSE(request.target.contains('?')) << request.target.toStdString();
            }
        }
    }
    // The refresh tokens the remote service handed out, and the API key.
    QStringList remoteSecrets() const {
        QStringList out;
        if (project.backend() == Backend::remote) {
            out << QString::fromLatin1(FakeIdentityService::kApiKey);
            for (const auto& request : project.identity()->server.requests()) {
                out << QUrlQuery(QString::fromUtf8(request.body))
                           .queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
                const QString token = request.json().value(QStringLiteral("idToken")).toString();
                if (!token.isEmpty()) {
                    out << token;
                }
            }
            out.removeAll(QString());
        }
        return out;
    }
};

TEST_P(BackendFlowsTest, SignInRestartAndSignOutOverTheSameFiles) {
    InMemoryKeychain keychain; // the desktop keychain outlives the app
    QString uid;
    {
        Computer first(dir.path(), project, scheduler, keychain, kGail);
        first.startListening();
        ASSERT_EQ(first.service().authState(), AuthState::unauthenticated);
        project.run(first.service().signInWithGoogle());
        ASSERT_EQ(first.service().authState(), AuthState::authenticated);
        EXPECT_TRUE(first.service().isNewAccount());
        uid = first.service().currentUser()->uid();
        const auto user = project.store.readDocument(QStringLiteral("users/") + uid);
        ASSERT_TRUE(user.exists) << "the profile document";
        EXPECT_EQ(fields::string(user.data, QStringLiteral("email")), kGail.email);
        EXPECT_EQ(fields::string(user.data, QStringLiteral("authProvider")),
                  QStringLiteral("google.com"));
        EXPECT_TRUE(fields::date(user.data, QStringLiteral("createdAt")).has_value());
        EXPECT_TRUE(keychain.item(GoogleKeychainTokenStore::kItemName, QStringLiteral("OAuth")));
    }
    // Past the ID tokens' hour: the remote client refreshes before its next request.
    scheduler.advanceSeconds(3600);

    {
        Computer second(dir.path(), project, scheduler, keychain, kGail);
        second.startListening();
        ASSERT_EQ(second.service().authState(), AuthState::authenticated);
        EXPECT_EQ(second.service().currentUser()->uid(), uid);
        EXPECT_FALSE(second.service().isNewAccount());
        EXPECT_EQ(second.context().fetch<UserProfile>().size(), 1u);
        project.run(second.service().restoreGoogleSession());
        EXPECT_TRUE(second.cloud->google().currentUser().has_value());

        // The settings' e-mail change re-authenticates with a password; the key backup uses it.
        second.cloud->setPassword(uid, QStringLiteral("correct horse"));
        project.run(second.service().signIn(kGail.email, QStringLiteral("correct horse")));
        EXPECT_TRUE(second.service().hasSessionPassword());
        keychain.setItem(EncryptionService::kOrgKeyService,
                         EncryptionService::orgKeyAccount(QStringLiteral("ORG-1"), uid),
                         QByteArray(32, 'k'));
        project.run(second.service().createInitialKeyBackup(QStringLiteral("ORG-1"), 1));
        EXPECT_TRUE(project.store.readDocument(QStringLiteral("users/%1/keyBackups/ORG-1").arg(uid))
                        .exists);

        second.service().signOut();
        project.settle();
        EXPECT_EQ(second.service().authState(), AuthState::unauthenticated);
        EXPECT_FALSE(second.service().hasSessionPassword());
        EXPECT_FALSE(keychain.item(GoogleKeychainTokenStore::kItemName, QStringLiteral("OAuth")))
            << "the Google session must not outlive the sign-out";
        EXPECT_FALSE(second.cloud->google().currentUser().has_value());
    }

    Computer third(dir.path(), project, scheduler, keychain);
    project.settle();
    EXPECT_EQ(third.cloud->auth().currentUser(), nullptr) << "the sign-out is kept too";
    EXPECT_FALSE(
        keychain.item(KeychainAuthSessionStore::kService, KeychainAuthSessionStore::kAccount));
    expectNoSecretLeaked(QStringList{QStringLiteral("correct horse")} + remoteSecrets());
    expectRemoteTraffic();
    if (project.backend() == Backend::remote) {
        EXPECT_GE(project.identity()->refreshCount(), 1) << "the hour-old ID token was refreshed";
    }
}

// An owner creates an organization on one computer; a new member accepts the invitation on
// another and ends up with the same key, also on a third computer restoring the backup.
TEST_P(BackendFlowsTest, AnInvitationCarriesTheOrganizationKeyToASecondComputer) {
    InMemoryKeychain oliveKeychain;
    InMemoryKeychain beaKeychain;
    Computer olive(dir.filePath(QStringLiteral("olive")), project, scheduler, oliveKeychain);
    Computer bea(dir.filePath(QStringLiteral("bea")), project, scheduler, beaKeychain);

    const QString oliveId = olive.signUp(QStringLiteral("olive@example.com"),
                                         QStringLiteral("olive's pw"), QStringLiteral("Olive"));
    const auto organization = project.run(olive.orgs.organizations->createOrganization(
        QStringLiteral("Acme Writers"), QStringLiteral("acme-writers"), oliveId,
        QStringLiteral("Olive"), QStringLiteral("olive@example.com"), olive.context()));
    const QString orgId = organization->firestoreId();
    const QByteArray orgKey = *olive.storedKey(orgId, oliveId);

    const QString beaPassword = QStringLiteral("bea's \u00e9 password");
    const QString beaId =
        bea.signUp(QStringLiteral("bea@example.com"), beaPassword, QStringLiteral("Bea"));
    ASSERT_NE(beaId, oliveId);
    ProducedInvitation invite;
    invite.orgId = orgId;
    invite.inviteId = QStringLiteral("inv-42");
    invite.token = QStringLiteral("Zx+9/tok=en");
    invite.email = QStringLiteral("BEA@example.com");
    invite.invitedBy = oliveId;
    invite.expiresAt = scheduler.currentDateTime().addDays(7);
    invite.write(project.store, orgKey);

    const auto params = bea.orgs.invites->parseInviteURL(
        QStringLiteral("penwick://invite?org=%1&id=inv-42&token=Zx%2B9%2Ftok%3Den").arg(orgId));
    ASSERT_TRUE(params);
    AcceptInvitationViewModel vm(params->orgId, params->inviteId, params->token, *bea.orgs.invites,
                                 bea.service(), *bea.workspace.manager);
    project.run(vm.load());
    ASSERT_EQ(vm.state().kind, AcceptInvitationViewModel::InviteState::Kind::ready)
        << vm.state().message.toStdString();
    EXPECT_EQ(vm.state().orgName, QStringLiteral("Acme Writers"));
    EXPECT_EQ(vm.state().inviterName, QStringLiteral("Olive"));
    EXPECT_EQ(vm.state().memberCount, 1);

    bool closed = false;
    project.run(vm.accept([&] { closed = true; }));
    ASSERT_TRUE(closed) << vm.state().message.toStdString();
    EXPECT_EQ(bea.storedKey(orgId, beaId), orgKey) << "B's key equals A's";
    EXPECT_EQ(project.store.readCollection(QStringLiteral("tenants/%1/members").arg(orgId)).size(),
              2);
    EXPECT_EQ(fields::integer(project.store.readDocument(QStringLiteral("tenants/") + orgId).data,
                              QStringLiteral("memberCount")),
              2);
    QStringList actions;
    for (const auto& doc :
         project.store.readCollection(QStringLiteral("tenants/%1/auditLog").arg(orgId))) {
        actions << fields::string(doc.data, QStringLiteral("action")).value_or(QString()) +
                       QLatin1Char('/') +
                       fields::string(doc.data, QStringLiteral("actorId")).value_or(QString());
        EXPECT_TRUE(fields::date(doc.data, QStringLiteral("timestamp")).has_value() ||
                    fields::date(doc.data, QStringLiteral("createdAt")).has_value())
            << "server timestamps land as timestamps";
    }
    actions.sort();
    EXPECT_EQ(actions, (QStringList{QStringLiteral("invite.accepted/") + beaId,
                                    QStringLiteral("org.created/") + oliveId}));
    ASSERT_EQ(bea.context().fetch<OrganizationMember>().size(), 1u);
    EXPECT_EQ(bea.context().fetch<OrganizationMember>()[0]->invitedBy(), oliveId);

    // A laptop of the member's restores the key from the backup with her password.
    InMemoryKeychain laptopKeychain;
    Computer laptop(dir.filePath(QStringLiteral("laptop")), project, scheduler, laptopKeychain);
    if (project.backend() == Backend::remote) {
        // The hosted database answers a signed-in member only; the embedded one is the same
        // file for every computer of the test and asks nobody.
        laptop.startListening();
        project.run(laptop.service().signIn(QStringLiteral("bea@example.com"), beaPassword));
    }
    project.run(laptop.orgs.keyRecovery->restoreFromBackup(beaId, orgId, beaPassword));
    EXPECT_EQ(laptop.storedKey(orgId, beaId), orgKey);

    // And the request road: the fulfilment written outside reaches the listener.
    KeyRecoveryService& recovery = *laptop.orgs.keyRecovery;
    project.run(recovery.createKeyRequest(beaId, orgId, QStringLiteral("spare laptop")));
    recovery.startFulfillmentListener(beaId, orgId);
    project.settle();
    const QString passphrase = QStringLiteral("told over the phone");
    fulfilKeyRequest(project.store, orgId, beaId, orgKey, passphrase);
    project.letListenersSee();
    ASSERT_TRUE(recovery.pendingRequest());
    ASSERT_EQ(recovery.pendingRequest()->status, QStringLiteral("fulfilled"));
    project.run(recovery.applyFulfilledRequest(beaId, orgId, passphrase));
    recovery.stopListeningForFulfillment();
    EXPECT_EQ(laptop.storedKey(orgId, beaId), orgKey);

    expectNoSecretLeaked(QStringList{beaPassword, QStringLiteral("olive's pw"), passphrase,
                                     invite.token, QString::fromLatin1(orgKey.toBase64())} +
                         remoteSecrets());
    expectRemoteTraffic();
}

// A configured team database that cannot be reached shows as offline in the sync status, and as
// online again once it answers.
TEST(ServiceReachabilityTest, AnUnreachableTeamDatabaseShowsAsOffline) {
    VirtualScheduler scheduler;
    LogCapture log;
    QTemporaryDir dir;
    BackendProject project(Backend::remote, scheduler);
    InMemoryKeychain keychain;
    Computer ada(dir.filePath(QStringLiteral("ada")), project, scheduler, keychain);
    ada.signUp(QStringLiteral("ada@example.com"), QStringLiteral("ada's pw"),
               QStringLiteral("Ada"));
    NetworkMonitor monitor(
        std::make_shared<ServiceReachabilityPathSource>(
            nullptr, dynamic_cast<RemoteDocumentDatabase&>(ada.cloud->documents())),
        scheduler);
    monitor.start();
    project.settle();
    EXPECT_TRUE(monitor.isConnected());

    project.service()->intercept = [](const LoopbackHttpServer::Request&) {
        return std::optional(LoopbackHttpServer::Reply::json(
            503, {{"error", QJsonObject{{"code", 503}, {"status", "UNAVAILABLE"}}}}));
    };
    auto failed = start(ada.cloud->documents().commit(
        {DocumentWrite::set(QStringLiteral("things/x"), {{QStringLiteral("a"), 1}})}));
    for (int step = 0; step < 200 && !failed->finished; ++step) {
        project.settle();
        scheduler.advanceSeconds(0.5);
    }
    ASSERT_TRUE(failed->finished);
    EXPECT_TRUE(failed->error) << "the write fails visibly";
    EXPECT_FALSE(monitor.isConnected()) << "the sync status shows offline";

    project.service()->intercept = nullptr;
    project.run(ada.cloud->documents().getDocument(QStringLiteral("things/x")));
    EXPECT_TRUE(monitor.isConnected());
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendFlowsTest,
                         ::testing::Values(Backend::embedded, Backend::remote), backendName);

} // namespace
