// Invitation links, loading an invitation and accepting it.
#include "organizations/InviteService.h"
#include "FaultyFirestore.h"
#include "OrganizationsFixture.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"

using namespace penwick;
using namespace penwick::test;

namespace {

class InviteServiceTest : public OrganizationsTest {
protected:
    InviteService& invites = *orgs.invites;
    const QString kOrg = QStringLiteral("ORG");
    const QString kToken = QStringLiteral("tok-3f9a_Zq");
    const QByteArray kKey = testKey('O');

    void SetUp() override {
        cloud.commitWrites({DocumentWrite::set(QStringLiteral("tenants/ORG"),
                                               {{"name", QStringLiteral("Acme")},
                                                {"slug", QStringLiteral("acme")},
                                                {"ownerId", QStringLiteral("owner-1")},
                                                {"memberCount", 1},
                                                {"encryptionKeyVersion", 4}}),
                            DocumentWrite::set(QStringLiteral("tenants/ORG/members/owner-1"),
                                               {{"role", QStringLiteral("owner")},
                                                {"displayName", QStringLiteral("Olive")},
                                                {"joinedAt", fields::timestamp(joined)}})});
        log.clear();
    }

    ProducedInvitation invitation(const QString& id = QStringLiteral("INV")) const {
        ProducedInvitation out;
        out.orgId = kOrg;
        out.inviteId = id;
        out.token = kToken;
        out.email = QStringLiteral("Bea@Example.com");
        out.invitedBy = QStringLiteral("owner-1");
        out.expiresAt = scheduler.currentDateTime().addDays(7);
        return out;
    }
    void put(const ProducedInvitation& invite) { invite.write(cloud, kKey); }

    InviteLoadResult load(const QString& id = QStringLiteral("INV"),
                          std::optional<QString> user = std::nullopt) {
        return run(invites.loadInviteDetails(kOrg, id, kToken, std::move(user)));
    }
    Task<InviteAcceptance> accept(const QString& id = QStringLiteral("INV"),
                                  const QString& email = QStringLiteral("bea@example.com"),
                                  const QString& token = {}) {
        return invites.acceptInvitation(kOrg, id, token.isEmpty() ? kToken : token,
                                        QStringLiteral("bea-1"), QStringLiteral("Bea"), email,
                                        context());
    }

    const QDateTime joined = QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC);
};

TEST_F(InviteServiceTest, LinksAreReadExactlyAsWritten) {
    struct Case {
        const char* link;
        std::optional<InviteLinkParams> expected;
    };
    const InviteLinkParams abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const Case cases[] = {
        {"penwick://invite?org=A&id=B&token=C", abc},
        {"penwick://invite/any/path?org=A&id=B&token=C", abc},
        {"penwick://invite?token=C&x=1&id=B&org=A", abc},
        {"penwick://invite?org=A&org=Z&id=B&token=C&token=D", abc},
        {"https://penwick.app/invite?org=A&id=B&token=C", abc},
        {"http://penwick.app/invite?org=A&id=B&token=C#frag", abc},
        {"penwick://invite?org=A%20B&id=B&token=s%2B%2F%3D",
         InviteLinkParams{QStringLiteral("A B"), QStringLiteral("B"), QStringLiteral("s+/=")}},
        {"penwick://Invite?org=A&id=B&token=C", {}},
        {"Penwick://invite?org=A&id=B&token=C", {}},
        {"penwick:invite?org=A&id=B&token=C", {}},
        {"https://penwick.app/invite/?org=A&id=B&token=C", {}},
        {"https://penwick.app/Invite?org=A&id=B&token=C", {}},
        {"https://penwick.app/?org=A&id=B&token=C", {}},
        {"https://Penwick.app/invite?org=A&id=B&token=C", {}},
        {"https://penwick.app:443/invite?org=A&id=B&token=C", {}},
        {"https://eve@penwick.app/invite?org=A&id=B&token=C", {}},
        {"https://evil.example/invite?org=A&id=B&token=C", {}},
        {"ftp://penwick.app/invite?org=A&id=B&token=C", {}},
        {"not a link", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        log.clear();
        EXPECT_EQ(invites.parseInviteURL(QString::fromLatin1(c.link)), c.expected);
        EXPECT_EQ(log.lines().size(), c.expected ? 1 : 0);
    }
    log.clear();
    invites.parseInviteURL(QStringLiteral("penwick://invite?org=A&id=B&token=C"));
    EXPECT_EQ(log.lines(QStringLiteral("invite")),
              QStringList{"Parsed invite URL {inviteId=B, orgId=A, scheme=penwick}"});
}

TEST_F(InviteServiceTest, AnIncompleteLinkIsLoggedWithoutItsToken) {
    struct Case {
        const char* link;
        const char* line;
    };
    const Case cases[] = {
        {"penwick://invite", "Invite URL has no query parameters {url=penwick://invite}"},
        {"penwick://invite#token=SECRET1",
         "Invite URL has no query parameters {url=penwick://invite}"},
        // Not a well-formed link: it cannot be split, and nothing of its query is shown.
        {"penwick://invite?org=A&id=B&token=SECRET2%zz",
         "Invite URL has no query parameters {url=penwick://invite}"},
        {"https://penwick.app/invite?org=A&id=B&token=SECRET 3",
         "Invite URL has no query parameters {url=https://penwick.app/invite}"},
        {"penwick://invite?org=A&id=B",
         "Invite URL missing required parameters {url=penwick://invite?org=A&id=B}"},
        {"penwick://invite?org=&id=B&token=SECRET4&token=SECRET5",
         "Invite URL missing required parameters {url=penwick://invite?org=&id=B&token=&token=}"},
        {"penwick://invite?org=A&id=B&token=", "Invite URL missing required parameters "
                                               "{url=penwick://invite?org=A&id=B&token=}"},
        {"penwick://invite?org=A&token=SECRET6#id=B",
         "Invite URL missing required parameters {url=penwick://invite?org=A&token=}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        log.clear();
        EXPECT_FALSE(invites.parseInviteURL(QString::fromLatin1(c.link)));
        EXPECT_EQ(log.lines(QStringLiteral("invite")), QStringList{QString::fromLatin1(c.line)})
            << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(log.count(QStringLiteral("SECRET")), 0);
    }
}

// An invitation link that cannot be used says why in the user's words, and never asks the database
// (whose refusal of a malformed name read as a lost connection): incomplete links, links that are
// not well formed, and parts no invitation can have. Other links are none of its business.
TEST_F(InviteServiceTest, AnUnusableInvitationLinkSaysWhyWithoutAskingTheDatabase) {
    const QString incomplete = InvitationMessages::incompleteLink();
    const QString invalid = InvitationMessages::invalidLink();
    struct Case {
        const char* link;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {"penwick://invite", incomplete},
        {"penwick://invite?org=A&id=B", incomplete},
        {"https://penwick.app/invite?org=&id=B&token=C", incomplete},
        {"penwick://invite?org=A&id=B&token=C%zz", invalid},
        {"penwick://invite?org=a%2Fb&id=B&token=C", invalid},
        {"penwick://invite?org=..&id=B&token=C", invalid},
        {"penwick://invite?org=A&id=B&token=C", std::nullopt},
        {"https://evil.example/invite?org=A", std::nullopt},
        {"penwick://elsewhere", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(invites.unusableLinkProblem(QString::fromLatin1(c.link)), c.problem);
        if (c.problem) {
            EXPECT_FALSE(invites.parseInviteURL(QString::fromLatin1(c.link)));
        }
    }
    log.clear();
    EXPECT_FALSE(invites.parseInviteURL(QStringLiteral("penwick://invite?org=a%2Fb&id=B&token=S")));
    EXPECT_EQ(log.lines(QStringLiteral("invite")),
              QStringList{"Invite URL has malformed parameters {url=penwick://invite}"});
    const InviteLoadResult loaded = run(invites.loadInviteDetails(
        QStringLiteral("a/b"), QStringLiteral("B"), QStringLiteral("S"), std::nullopt));
    EXPECT_EQ(loaded, InviteLoadResult::error(invalid));
}

TEST_F(InviteServiceTest, LoadingReportsEveryProblemAsAResult) {
    using Kind = InviteLoadResult::Kind;
    struct Case {
        const char* name;
        std::function<void(ProducedInvitation&)> change;
        Kind kind;
        QString message;
    };
    const QDateTime past = scheduler.currentDateTime().addSecs(-1);
    const QDateTime future = scheduler.currentDateTime().addDays(1);
    const Case cases[] = {
        {"accepted", [](auto& i) { i.status = QStringLiteral("accepted"); }, Kind::error,
         QStringLiteral("This invitation has already been accepted.")},
        {"revoked and past its date",
         [&](auto& i) {
             i.status = QStringLiteral("revoked");
             i.expiresAt = past;
         },
         Kind::error, QStringLiteral("This invitation has been revoked.")},
        {"pending past its date", [&](auto& i) { i.expiresAt = past; }, Kind::expired, {}},
        {"expired before its date",
         [&](auto& i) {
             i.status = QStringLiteral("expired");
             i.expiresAt = future;
         },
         Kind::expired,
         {}},
        {"another token", [](auto& i) { i.token = QStringLiteral("other"); }, Kind::error,
         QStringLiteral("Invalid invitation link.")},
        {"no expiry date, unknown status",
         [](auto& i) {
             i.expiresAt = QDateTime();
             i.status = QStringLiteral("mystery");
         },
         Kind::ready,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProducedInvitation invite = invitation(QString::fromLatin1(c.name).replace(' ', '-'));
        c.change(invite);
        const QString token = kToken;
        put(invite);
        const InviteLoadResult result =
            run(invites.loadInviteDetails(kOrg, invite.inviteId, token, std::nullopt));
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.message, c.message);
    }

    // A hash in upper-case digits is not the token's hash.
    cloud.commitWrites({DocumentWrite::set(
        QStringLiteral("tenants/ORG/invitations/UPPER"),
        {{"status", QStringLiteral("pending")},
         {"tokenHash", QString::fromLatin1(crypto::sha256(kToken.toUtf8()).toHex().toUpper())}})});
    EXPECT_EQ(load(QStringLiteral("UPPER")).message, QStringLiteral("Invalid invitation link."));
    EXPECT_TRUE(log.contains(QStringLiteral("Token hash mismatch on load {inviteId=UPPER}")));
    cloud.commitWrites(
        {DocumentWrite::set(QStringLiteral("tenants/ORG/invitations/BARE"), {{"status", 3}})});
    EXPECT_EQ(load(QStringLiteral("BARE")).message, QStringLiteral("Invalid invitation."));
    // What the database says stays in the log; the user reads what it means.
    EXPECT_EQ(load(QStringLiteral("NONE")).message,
              QStringLiteral("This invitation could not be found. Ask the person who invited "
                             "you for a new link."));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to load invite details")));
    EXPECT_TRUE(log.contains(QStringLiteral("tenants/ORG/invitations/NONE")));
    EXPECT_EQ(run(invites.loadInviteDetails(kOrg, QString(), kToken, std::nullopt)).message,
              QStringLiteral("This invitation link is incomplete. Open the whole link from the "
                             "invitation again."));
}

TEST_F(InviteServiceTest, AReadyInvitationShowsItsOrganizationInviterRoleAndMembers) {
    put(invitation());
    const InviteLoadResult ready = load();
    ASSERT_EQ(ready.kind, InviteLoadResult::Kind::ready);
    EXPECT_EQ(ready.details, (InviteDetails{QStringLiteral("Acme"), QStringLiteral("Olive"),
                                            MemberRole::editor, 1}));
    EXPECT_TRUE(log.contains(QStringLiteral("Invite details loaded {orgId=ORG, role=editor}")));

    // A member of it already, even though the invitation is good.
    const InviteLoadResult member = load(QStringLiteral("INV"), QStringLiteral("owner-1"));
    ASSERT_EQ(member.kind, InviteLoadResult::Kind::alreadyMember);
    EXPECT_EQ(member.orgName, QStringLiteral("Acme"));
    EXPECT_EQ(member.role, MemberRole::owner);
    EXPECT_EQ(member.joinedAt, joined);

    // Members that cannot be read: still loads, with no count and the stand-in inviter.
    documents.failReadsUnder = {QStringLiteral("tenants/ORG/members")};
    const InviteLoadResult blind = load(QStringLiteral("INV"), QStringLiteral("owner-1"));
    ASSERT_EQ(blind.kind, InviteLoadResult::Kind::ready);
    EXPECT_EQ(blind.details.memberCount, 0);
    EXPECT_EQ(blind.details.inviterName, QStringLiteral("Team Admin"));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Failed to fetch members for invite details, defaulting to empty")));

    documents.failReadsUnder = {QStringLiteral("tenants/ORG")};
    EXPECT_EQ(load().message, QStringLiteral("The invitation could not be loaded. Check your "
                                             "internet connection and try again."));
}

TEST_F(InviteServiceTest, MissingFieldsFallBackToTheirStandIns) {
    cloud.commitWrites({DocumentWrite::set(QStringLiteral("tenants/ORG"), {{"memberCount", 1}})});
    ProducedInvitation invite = invitation();
    invite.invitedBy.clear();
    invite.role = QStringLiteral("superuser");
    put(invite);
    const InviteLoadResult ready = load();
    EXPECT_EQ(ready.details, (InviteDetails{QStringLiteral("Organization"),
                                            QStringLiteral("Team Admin"), MemberRole::viewer, 1}));
}

TEST_F(InviteServiceTest, AcceptanceChecksRefuseBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::function<void(ProducedInvitation&)> change;
        QString email;
        InviteError::Kind kind;
        const char* line;
    };
    const QDateTime past = scheduler.currentDateTime().addSecs(-1);
    const Case cases[] = {
        {"accepted",
         [](auto& i) { i.status = QStringLiteral("accepted"); },
         {},
         InviteError::inviteAlreadyAccepted,
         "Invite already accepted"},
        {"revoked",
         [](auto& i) { i.status = QStringLiteral("revoked"); },
         {},
         InviteError::inviteRevoked,
         "Invite was revoked"},
        {"expired status",
         [](auto& i) { i.status = QStringLiteral("expired"); },
         {},
         InviteError::inviteExpired,
         "Invite expired {inviteId="},
        {"past its date",
         [&](auto& i) { i.expiresAt = past; },
         {},
         InviteError::inviteExpired,
         "Invite expired by date"},
        {"another token",
         [](auto& i) { i.token = QStringLiteral("other"); },
         {},
         InviteError::invalidInvite,
         "Token hash mismatch {inviteId="},
        {"no address",
         [](auto& i) { i.email.clear(); },
         {},
         InviteError::emailMismatch,
         "Email mismatch on invite acceptance"},
        {"trailing space", [](auto&) {}, QStringLiteral("bea@example.com "),
         InviteError::emailMismatch, "Email mismatch on invite acceptance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProducedInvitation invite = invitation(QString::fromLatin1(c.name).replace(' ', '-'));
        c.change(invite);
        DocumentFields data = invite.fields(kKey);
        if (invite.email.isEmpty()) {
            data.remove(QStringLiteral("email"));
        }
        if (invite.token != kToken) {
            data.insert(QStringLiteral("tokenHash"),
                        QString::fromLatin1(crypto::sha256("other").toHex()));
        }
        cloud.commitWrites({DocumentWrite::set(invite.path(), data)});
        auto outcome = start(accept(
            invite.inviteId, c.email.isEmpty() ? QStringLiteral("bea@example.com") : c.email));
        ASSERT_TRUE(outcome->errorAs<InviteError>());
        EXPECT_EQ(outcome->errorAs<InviteError>()->kind(), c.kind);
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.line)));
    }

    ProducedInvitation keyless = invitation(QStringLiteral("KEYLESS"));
    DocumentFields data = keyless.fields(kKey);
    data.remove(QStringLiteral("encryptedOrgKey"));
    cloud.commitWrites({DocumentWrite::set(keyless.path(), data)});
    EXPECT_EQ(failureOf(accept(QStringLiteral("KEYLESS"))),
              QStringLiteral("Failed to wrap org encryption key"));

    // Sealed under another token than the link's: the key does not open.
    ProducedInvitation foreign = invitation(QStringLiteral("FOREIGN"));
    data = foreign.fields(kKey);
    foreign.token = QStringLiteral("someone else's");
    data.insert(QStringLiteral("encryptedOrgKey"), foreign.fields(kKey).value("encryptedOrgKey"));
    cloud.commitWrites({DocumentWrite::set(foreign.path(), data)});
    auto sealedElsewhere = start(accept(QStringLiteral("FOREIGN")));
    ASSERT_TRUE(sealedElsewhere->errorAs<EncryptionError>());
    EXPECT_EQ(sealedElsewhere->errorAs<EncryptionError>()->kind(),
              EncryptionError::decryptionFailed);

    for (int empty = 0; empty < 5; ++empty) {
        QStringList args{kOrg, QStringLiteral("INV"), kToken, QStringLiteral("bea-1"),
                         QStringLiteral("bea@example.com")};
        args[empty].clear();
        EXPECT_EQ(failureOf(invites.acceptInvitation(args[0], args[1], args[2], args[3],
                                                     QStringLiteral("Bea"), args[4], context())),
                  QStringLiteral("Invalid input parameters"));
    }
    EXPECT_EQ(documents.commits, 0);
    EXPECT_EQ(keychain.size(), 0u);
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(InviteServiceTest, AcceptingMakesTheUserAMemberWithTheKey) {
    ProducedInvitation invite = invitation();
    invite.invitedBy.clear();
    put(invite);
    // The address matches whatever its letter case.
    const InviteAcceptance done =
        run(invites.acceptInvitation(kOrg, QStringLiteral("INV"), kToken, QStringLiteral("bea-1"),
                                     QString(), QStringLiteral("BEA@EXAMPLE.COM"), context()));
    EXPECT_TRUE(done.keyStored);
    EXPECT_EQ(storedKey(kOrg, QStringLiteral("bea-1")), kKey);
    EXPECT_EQ(documents.commits, 1) << "one batch";

    const auto now = fields::timestamp(scheduler.currentDateTime());
    EXPECT_EQ(cloud.readDocument(QStringLiteral("tenants/ORG/members/bea-1")).data,
              (DocumentFields{{"role", QStringLiteral("editor")},
                              {"displayName", QString()},
                              {"email", QStringLiteral("BEA@EXAMPLE.COM")},
                              {"joinedAt", now},
                              {"invitedBy", QString()},
                              {"invitationId", QStringLiteral("INV")}}));
    EXPECT_EQ(cloud.readDocument(QStringLiteral("users/bea-1/memberships/ORG")).data,
              (DocumentFields{{"role", QStringLiteral("editor")},
                              {"orgName", QStringLiteral("Acme")},
                              {"orgId", QStringLiteral("ORG")},
                              {"joinedAt", now}}));
    const auto tenant = cloud.readDocument(QStringLiteral("tenants/ORG")).data;
    EXPECT_EQ(fields::integer(tenant, QStringLiteral("memberCount")), 2);
    EXPECT_EQ(fields::string(cloud.readDocument(invite.path()).data, QStringLiteral("status")),
              QStringLiteral("accepted"));

    const auto organizations = context().fetch<Organization>();
    ASSERT_EQ(organizations.size(), 1u);
    EXPECT_EQ(organizations[0]->encryptionKeyVersion(), 4);
    EXPECT_EQ(organizations[0]->slug(), QStringLiteral("acme"));
    const auto members = context().fetch<OrganizationMember>();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]->role(), MemberRole::editor);
    EXPECT_EQ(members[0]->invitedBy(), std::nullopt);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(auditActions(kOrg), QStringList{"invite.accepted"});
    EXPECT_EQ(fields::fromCbor(auditDocuments(kOrg)[0].data.value("metadata").toMap()),
              (DocumentFields{{"inviteId", QStringLiteral("INV")}}));

    // The same user again: refused, nothing more written.
    put(invitation(QStringLiteral("INV2")));
    EXPECT_EQ(failureOf(accept(QStringLiteral("INV2"))),
              QStringLiteral("You are already a member of this organization"));
    EXPECT_EQ(documents.commits, 1);
}

TEST_F(InviteServiceTest, AMemberReadThatFailsProvesNothingAndStopsTheAcceptance) {
    put(invitation());
    // A member already, but the read cannot tell.
    cloud.commitWrites({DocumentWrite::set(QStringLiteral("tenants/ORG/members/bea-1"),
                                           {{"role", QStringLiteral("admin")}})});
    FaultyFirestore faulty(*orgs.firestore);
    InviteService shaky({faulty, encryption, audit, scheduler});
    for (const auto kind : {FirestoreError::operationFailed, FirestoreError::decodingFailed}) {
        faulty.memberReadFailure = kind;
        auto outcome = start(shaky.acceptInvitation(kOrg, QStringLiteral("INV"), kToken,
                                                    QStringLiteral("bea-1"), QStringLiteral("Bea"),
                                                    QStringLiteral("bea@example.com"), context()));
        ASSERT_TRUE(outcome->errorAs<FirestoreError>());
        EXPECT_EQ(outcome->errorAs<FirestoreError>()->kind(), kind);
    }
    documents.failReadsUnder = {QStringLiteral("tenants/ORG/members")};
    EXPECT_FALSE(failureOf(accept()).isEmpty());
    EXPECT_EQ(documents.commits, 0) << "the membership was overwritten";
    EXPECT_EQ(fields::string(cloud.readDocument(QStringLiteral("tenants/ORG/members/bea-1")).data,
                             QStringLiteral("role")),
              QStringLiteral("admin"));
}

TEST_F(InviteServiceTest, AKeyThatCannotBeStoredIsReportedButTheMembershipStands) {
    put(invitation());
    keychain.failNext(InMemoryKeychain::Op::Add, keychainstatus::kInteractionNotAllowed);
    const InviteAcceptance done = run(accept());
    EXPECT_FALSE(done.keyStored);
    EXPECT_EQ(keychain.size(), 0u);
    EXPECT_TRUE(cloud.readDocument(QStringLiteral("tenants/ORG/members/bea-1")).exists);
    EXPECT_EQ(context().fetch<Organization>().size(), 1u);
    EXPECT_EQ(auditActions(kOrg), QStringList{"invite.accepted"});
    EXPECT_TRUE(log.contains(QStringLiteral("Key storage failed after membership confirmation — "
                                            "user can recover via key request")));
    EXPECT_TRUE(log.contains(QStringLiteral("Invitation accepted")));
}

} // namespace
