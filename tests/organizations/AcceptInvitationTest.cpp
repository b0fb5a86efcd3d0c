// The invitation sheet's model, over a device with a signed-in account, and the whole road of an
// invitation between two devices.
#include "DeviceFixture.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"
#include "organizations/AcceptInvitationViewModel.h"

#include <QSignalSpy>

using namespace penwick;
using namespace penwick::test;

namespace {

using State = AcceptInvitationViewModel::InviteState;

class AcceptInvitationTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    LogCapture log;
    QTemporaryDir dir;
    LocalDocumentDatabase cloud{QString(), scheduler, scheduler};
    ScriptedDocumentDatabase documents{cloud, scheduler};
    Device bea{dir.filePath(QStringLiteral("bea")), scheduler, documents};
    const QByteArray kKey = testKey('V');
    const QString kToken = QStringLiteral("vm-token");

    void SetUp() override {
        cloud.commitWrites(
            {DocumentWrite::set(QStringLiteral("tenants/ORG"),
                                {{"name", QStringLiteral("Acme")}, {"memberCount", 1}})});
    }
    ProducedInvitation invitation(const QString& email = QStringLiteral("bea@example.com")) const {
        ProducedInvitation out;
        out.orgId = QStringLiteral("ORG");
        out.inviteId = QStringLiteral("INV");
        out.token = kToken;
        out.email = email;
        return out;
    }
    std::unique_ptr<AcceptInvitationViewModel> model() {
        return std::make_unique<AcceptInvitationViewModel>(
            QStringLiteral("ORG"), QStringLiteral("INV"), kToken, *bea.orgs.invites, bea.service(),
            bea.workspaces());
    }
};

TEST_F(AcceptInvitationTest, NobodySignedInCannotAccept) {
    invitation().write(cloud, kKey);
    // A member document for someone: with no user to compare, it cannot mean "already a member".
    auto vm = model();
    EXPECT_EQ(vm->state().kind, State::Kind::loading);
    run(vm->load());
    EXPECT_EQ(vm->state().kind, State::Kind::ready);
    int accepted = 0;
    run(vm->accept([&] { ++accepted; }));
    EXPECT_EQ(vm->state(),
              State::error(QStringLiteral("You must be signed in to accept an invitation.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Accept invite aborted — user not signed in")));
    EXPECT_EQ(accepted, 0);
}

TEST_F(AcceptInvitationTest, LoadResultsBecomeStates) {
    const QString uid =
        bea.signUp(QStringLiteral("bea@example.com"), QStringLiteral("pw"), QStringLiteral("Bea"));
    ProducedInvitation revoked = invitation();
    revoked.status = QStringLiteral("revoked");
    revoked.write(cloud, kKey);
    auto vm = model();
    QSignalSpy changes(vm.get(), &AcceptInvitationViewModel::stateChanged);
    run(vm->load());
    EXPECT_EQ(vm->state(), State::error(QStringLiteral("This invitation has been revoked.")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Invite load error {inviteId=INV, message=This invitation has been revoked.}")));

    invitation().write(cloud, kKey);
    cloud.commitWrites({DocumentWrite::set(QStringLiteral("tenants/ORG/members/") + uid,
                                           {{"role", QStringLiteral("admin")}})});
    run(vm->load());
    EXPECT_EQ(vm->state().kind, State::Kind::alreadyMember);
    EXPECT_EQ(vm->state().role, MemberRole::admin);
    EXPECT_EQ(vm->state().orgName, QStringLiteral("Acme"));
}

TEST_F(AcceptInvitationTest, ARefusedAcceptanceShowsWhy) {
    bea.signUp(QStringLiteral("bea@example.com"), QStringLiteral("pw"), QStringLiteral("Bea"));
    invitation(QStringLiteral("someone@example.com")).write(cloud, kKey);
    auto vm = model();
    int accepted = 0;
    run(vm->accept([&] { ++accepted; }));
    EXPECT_EQ(vm->state(),
              State::error(QStringLiteral("Your email does not match the invitation")));
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to accept invitation")));
}

// A failure below the invitation (the database, the key) reaches the sheet in the user's words;
// the database's own go to the log.
TEST_F(AcceptInvitationTest, AFailedAcceptanceSaysWhatFailedInTheUsersWords) {
    bea.signUp(QStringLiteral("bea@example.com"), QStringLiteral("pw"), QStringLiteral("Bea"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
    };
    const std::vector<Case> table = {
        {"no such invitation", [] {},
         QStringLiteral("This invitation could not be found. Ask the person who invited you for "
                        "a new link.")},
        {"the database refuses the write",
         [this] {
             invitation().write(cloud, kKey);
             documents.failCommits = true;
         },
         QStringLiteral("The invitation could not be accepted. Check your internet connection "
                        "and try again.")},
        {"a key sealed under another token",
         [this] {
             documents.failCommits = false;
             ProducedInvitation other = invitation();
             other.token = QStringLiteral("another-token");
             other.write(cloud, kKey);
             // The stored hash is the link's, the key is sealed for another token.
             cloud.commitWrites({DocumentWrite::set(
                 QStringLiteral("tenants/ORG/invitations/INV"),
                 {{"tokenHash", QString::fromLatin1(crypto::sha256(kToken.toUtf8()).toHex())}},
                 true)});
         },
         QStringLiteral("This invitation link cannot open the organization's key. Ask for a new "
                        "invitation.")},
    };
    for (const Case& c : table) {
        c.arrange();
        auto vm = model();
        int accepted = 0;
        run(vm->accept([&] { ++accepted; }));
        EXPECT_EQ(vm->state(), State::error(c.message)) << c.what;
        EXPECT_EQ(accepted, 0) << c.what;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to accept invitation")));
}

TEST_F(AcceptInvitationTest, AfterAcceptingTheUserIsBackInARebuiltPersonalWorkspace) {
    const QString uid =
        bea.signUp(QStringLiteral("bea@example.com"), QStringLiteral("pw"), QStringLiteral("Bea"));
    invitation().write(cloud, kKey);
    WorkspaceManager& workspaces = bea.workspaces();
    workspaces.switchToPlaceholderWorkspace(Workspace::teamPlaceholder());
    workspaces.setAvailableWorkspaces({Workspace::personal(), Workspace::teamPlaceholder()});
    const auto storeBefore = workspaces.currentStore();
    QSignalSpy storeChanges(&workspaces, &WorkspaceManager::currentStoreChanged);

    auto vm = model();
    int accepted = 0;
    run(vm->accept([&] { ++accepted; }));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(vm->state().kind, State::Kind::accepting);
    EXPECT_EQ(workspaces.currentWorkspace(), Workspace::personal());
    EXPECT_EQ(workspaces.availableWorkspaces(), QList<Workspace>{Workspace::personal()});
    EXPECT_EQ(storeChanges.count(), 1) << "the personal workspace came back without its stores";
    EXPECT_NE(workspaces.currentStore(), storeBefore);
    EXPECT_EQ(bea.storedKey(QStringLiteral("ORG"), uid), kKey);

    // Already personal: nothing is rebuilt.
    cloud.commitWrites({DocumentWrite::remove(QStringLiteral("tenants/ORG/members/") + uid),
                        DocumentWrite::set(invitation().path(), invitation().fields(kKey))});
    run(model()->accept([] {}));
    EXPECT_EQ(storeChanges.count(), 1);
}

TEST_F(AcceptInvitationTest, AKeyThatCouldNotBeStoredAsksForRecovery) {
    const QString uid =
        bea.signUp(QStringLiteral("bea@example.com"), QStringLiteral("pw"), QStringLiteral("Bea"));
    invitation().write(cloud, kKey);
    bea.keychain.failNext(InMemoryKeychain::Op::Add, keychainstatus::kInteractionNotAllowed);
    auto vm = model();
    int accepted = 0;
    run(vm->accept([&] { ++accepted; }));
    EXPECT_EQ(accepted, 0) << "the sheet closed over a membership without its key";
    EXPECT_EQ(vm->state().kind, State::Kind::keyRecoveryNeeded);
    EXPECT_EQ(vm->state().message, AcceptInvitationViewModel::keyRecoveryMessage());
    EXPECT_TRUE(cloud.readDocument(QStringLiteral("tenants/ORG/members/") + uid).exists);
    EXPECT_FALSE(cloud.readDocument(QStringLiteral("users/%1/keyBackups/ORG").arg(uid)).exists);
    EXPECT_EQ(bea.workspaces().currentWorkspace(), Workspace::personal());
}

// The whole road: an owner creates an organization on one computer, an outside producer writes
// an invitation, and a new member opens the link on another computer and accepts it.
TEST_F(AcceptInvitationTest, AnInvitationCarriesTheOrganizationKeyToANewMember) {
    Device olive(dir.filePath(QStringLiteral("olive")), scheduler, documents);
    const QString oliveId = olive.signUp(QStringLiteral("olive@example.com"),
                                         QStringLiteral("olive's pw"), QStringLiteral("Olive"));
    const auto organization = run(olive.orgs.organizations->createOrganization(
        QStringLiteral("Acme Writers"), QStringLiteral("acme-writers"), oliveId,
        QStringLiteral("Olive"), QStringLiteral("olive@example.com"), olive.context()));
    const QString orgId = organization->firestoreId();
    const QByteArray orgKey = *olive.storedKey(orgId, oliveId);

    const QString beaPassword = QStringLiteral("bea's \u00e9 password");
    const QString beaId =
        bea.signUp(QStringLiteral("bea@example.com"), beaPassword, QStringLiteral("Bea"));
    ProducedInvitation invite;
    invite.orgId = orgId;
    invite.inviteId = QStringLiteral("inv-42");
    invite.token = QStringLiteral("Zx+9/tok=en");
    invite.email = QStringLiteral("BEA@example.com");
    invite.invitedBy = oliveId;
    invite.expiresAt = scheduler.currentDateTime().addDays(7);
    invite.write(cloud, orgKey);

    const QString link =
        QStringLiteral("penwick://invite?org=%1&id=inv-42&token=Zx%2B9%2Ftok%3Den").arg(orgId);
    const auto params = bea.orgs.invites->parseInviteURL(link);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->token, invite.token);
    AcceptInvitationViewModel vm(params->orgId, params->inviteId, params->token, *bea.orgs.invites,
                                 bea.service(), bea.workspaces());
    run(vm.load());
    ASSERT_EQ(vm.state().kind, State::Kind::ready);
    EXPECT_EQ(vm.state().orgName, QStringLiteral("Acme Writers"));
    EXPECT_EQ(vm.state().inviterName, QStringLiteral("Olive"));
    EXPECT_EQ(vm.state().role, MemberRole::editor);
    EXPECT_EQ(vm.state().memberCount, 1);

    bool closed = false;
    run(vm.accept([&] { closed = true; }));
    ASSERT_TRUE(closed) << vm.state().message.toStdString();
    EXPECT_EQ(bea.storedKey(orgId, beaId), orgKey);
    const auto members = cloud.readCollection(QStringLiteral("tenants/%1/members").arg(orgId));
    EXPECT_EQ(members.size(), 2);
    EXPECT_EQ(fields::integer(cloud.readDocument(QStringLiteral("tenants/") + orgId).data,
                              QStringLiteral("memberCount")),
              2);
    QStringList actions;
    for (const auto& doc : cloud.readCollection(QStringLiteral("tenants/%1/auditLog").arg(orgId))) {
        actions << fields::string(doc.data, QStringLiteral("action")).value_or(QString()) +
                       QLatin1Char('/') +
                       fields::string(doc.data, QStringLiteral("actorId")).value_or(QString());
    }
    actions.sort();
    EXPECT_EQ(actions, (QStringList{QStringLiteral("invite.accepted/") + beaId,
                                    QStringLiteral("org.created/") + oliveId}));
    ASSERT_EQ(bea.context().fetch<OrganizationMember>().size(), 1u);
    EXPECT_EQ(bea.context().fetch<OrganizationMember>()[0]->invitedBy(), oliveId);

    // The backup made right after opens with the member's password, as on a new computer.
    const auto backup =
        cloud.readDocument(QStringLiteral("users/%1/keyBackups/%2").arg(beaId, orgId)).data;
    ASSERT_TRUE(fields::data(backup, QStringLiteral("wrappedKey")));
    EXPECT_EQ(fields::integer(backup, QStringLiteral("keyVersion")), 1);
    const SecureBytes derived = crypto::pbkdf2HmacSha256(
        beaPassword.toUtf8(), *fields::data(backup, QStringLiteral("salt")),
        quint32(*fields::integer(backup, QStringLiteral("iterations"))), 32);
    const QByteArray blob = *fields::data(backup, QStringLiteral("wrappedKey"));
    EXPECT_EQ(
        crypto::aes256GcmOpen(derived.view(), blob.sliced(5, 12), blob.sliced(17)).toByteArray(),
        orgKey);

    Device laptop(dir.filePath(QStringLiteral("laptop")), scheduler, documents);
    run(laptop.orgs.keyRecovery->restoreFromBackup(beaId, orgId, beaPassword));
    EXPECT_EQ(laptop.storedKey(orgId, beaId), orgKey);

    // And the request road, on a third computer.
    Device spare(dir.filePath(QStringLiteral("spare")), scheduler, documents);
    KeyRecoveryService& recovery = *spare.orgs.keyRecovery;
    run(recovery.createKeyRequest(beaId, orgId, QStringLiteral("spare laptop")));
    recovery.startFulfillmentListener(beaId, orgId);
    const QString passphrase = QStringLiteral("told over the phone");
    fulfilKeyRequest(cloud, orgId, beaId, orgKey, passphrase);
    scheduler.runPending();
    ASSERT_EQ(recovery.pendingRequest()->status, QStringLiteral("fulfilled"));
    EXPECT_FALSE(
        failureOf(recovery.applyFulfilledRequest(beaId, orgId, QStringLiteral("wrong"))).isEmpty());
    run(recovery.applyFulfilledRequest(beaId, orgId, passphrase));
    run(recovery.markRequestCompleted(beaId, orgId));
    recovery.stopListeningForFulfillment();
    EXPECT_EQ(spare.storedKey(orgId, beaId), orgKey);

    // No line of any of it carried a secret.
    const QByteArray salt = *fields::data(backup, QStringLiteral("salt"));
    const QStringList secrets{
        beaPassword,
        QStringLiteral("olive's pw"),
        passphrase,
        invite.token,
        QStringLiteral("Zx%2B9%2Ftok%3Den"),
        QString::fromLatin1(orgKey.toHex()),
        QString::fromLatin1(orgKey.toBase64()),
        QString::fromLatin1(salt.toHex()),
        QString::fromLatin1(salt.toBase64()),
        QString::fromLatin1(derived.toByteArray().toHex()),
        QString::fromLatin1(QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf").toBase64()),
        QStringLiteral("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"),
    };
    const auto lines = log.lines();
    ASSERT_GT(lines.size(), 100);
    for (const QString& line : lines) {
        for (const QString& secret : secrets) {
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        }
        EXPECT_FALSE(line.contains(QLatin1String(orgKey))) << "raw key bytes";
    }
}

} // namespace
