#include "accounts/FirestoreService.h"

#include "AccountsTestUtil.h"
#include "FlakyDocumentDatabase.h"
#include "foundation/VirtualScheduler.h"

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::run;

namespace {

const QString kOrg = QStringLiteral("7D3C1E2A-0000-4000-8000-000000000001");

class FirestoreServiceTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    LocalDocumentDatabase local{QString(), scheduler, scheduler};
    test::FlakyDocumentDatabase db{local};
    FirestoreService service{db};
    test::LogCapture log;

    DocumentFields doc(const QString& path) { return local.readDocument(path).data; }
    bool exists(const QString& path) { return local.readDocument(path).exists; }

    // The organization-creation batch as its owner builds it.
    QList<FirestoreBatchOp> creationBatch(const QDateTime& now) {
        const QString owner = QStringLiteral("owner-uid");
        return {FirestoreBatchOp::set(QStringLiteral("tenants/") + kOrg,
                                      {{QStringLiteral("name"), QStringLiteral("Acme")},
                                       {QStringLiteral("slug"), QStringLiteral("acme")},
                                       {QStringLiteral("ownerId"), owner},
                                       {QStringLiteral("memberCount"), 1},
                                       {QStringLiteral("encryptionKeyVersion"), 1},
                                       {QStringLiteral("createdAt"), fields::timestamp(now)},
                                       {QStringLiteral("updatedAt"), fields::timestamp(now)}},
                                      false),
                FirestoreBatchOp::set(QStringLiteral("tenants/%1/members/%2").arg(kOrg, owner),
                                      {{QStringLiteral("role"), QStringLiteral("owner")},
                                       {QStringLiteral("joinedAt"), fields::timestamp(now)}},
                                      false),
                FirestoreBatchOp::set(QStringLiteral("users/%1/memberships/%2").arg(owner, kOrg),
                                      {{QStringLiteral("role"), QStringLiteral("owner")},
                                       {QStringLiteral("orgName"), QStringLiteral("Acme")},
                                       {QStringLiteral("joinedAt"), fields::timestamp(now)}},
                                      false),
                FirestoreBatchOp::set(QStringLiteral("slugs/acme"),
                                      {{QStringLiteral("orgId"), kOrg},
                                       {QStringLiteral("claimedAt"), fields::timestamp(now)}},
                                      false)};
    }

    QList<FirestoreBatchOp> acceptanceBatch(const QString& uid, const QString& inviteId) {
        const QDateTime now = scheduler.currentDateTime();
        return {FirestoreBatchOp::set(QStringLiteral("tenants/%1/members/%2").arg(kOrg, uid),
                                      {{QStringLiteral("role"), QStringLiteral("viewer")},
                                       {QStringLiteral("invitationId"), inviteId},
                                       {QStringLiteral("joinedAt"), fields::timestamp(now)}},
                                      false),
                FirestoreBatchOp::set(QStringLiteral("users/%1/memberships/%2").arg(uid, kOrg),
                                      {{QStringLiteral("role"), QStringLiteral("viewer")},
                                       {QStringLiteral("orgName"), QStringLiteral("Acme")},
                                       {QStringLiteral("orgId"), kOrg},
                                       {QStringLiteral("joinedAt"), fields::timestamp(now)}},
                                      false),
                FirestoreBatchOp::update(
                    QStringLiteral("tenants/%1/invitations/%2").arg(kOrg, inviteId),
                    {{QStringLiteral("status"), QStringLiteral("accepted")}}),
                FirestoreBatchOp::increment(QStringLiteral("tenants/") + kOrg,
                                            QStringLiteral("memberCount"), 1)};
    }
};

TEST_F(FirestoreServiceTest, OrganizationCreationWritesItsFourDocumentsInOneCommit) {
    run(service.executeBatch(creationBatch(scheduler.currentDateTime())));
    EXPECT_EQ(db.commits, 1);
    EXPECT_EQ(fields::string(doc(QStringLiteral("tenants/") + kOrg), QStringLiteral("name")),
              QStringLiteral("Acme"));
    EXPECT_TRUE(exists(QStringLiteral("tenants/%1/members/owner-uid").arg(kOrg)));
    const auto membership = doc(QStringLiteral("users/owner-uid/memberships/") + kOrg);
    EXPECT_FALSE(membership.contains(QStringLiteral("orgId")));
    EXPECT_TRUE(exists(QStringLiteral("slugs/acme")));
    EXPECT_TRUE(log.contains(QStringLiteral("Executing batched write {opCount=4}"),
                             QStringLiteral("firestore")));
    EXPECT_TRUE(log.contains(QStringLiteral("Batched write committed {opCount=4}")));
}

TEST_F(FirestoreServiceTest, InvitationAcceptanceUpdatesTheInvitationAndCountsTheMember) {
    run(service.executeBatch(creationBatch(scheduler.currentDateTime())));
    const QString invitePath = QStringLiteral("tenants/%1/invitations/inv1").arg(kOrg);
    local.commitWrites(
        {DocumentWrite::set(invitePath, {{QStringLiteral("status"), QStringLiteral("pending")},
                                         {QStringLiteral("encryptedOrgKey"),
                                          fields::bytes(QByteArray("\x01\x00\x02", 3))}})});
    run(service.executeBatch(acceptanceBatch(QStringLiteral("new-uid"), QStringLiteral("inv1"))));
    const auto invitation = doc(invitePath);
    EXPECT_EQ(fields::string(invitation, QStringLiteral("status")), QStringLiteral("accepted"));
    EXPECT_EQ(fields::data(invitation, QStringLiteral("encryptedOrgKey")),
              QByteArray("\x01\x00\x02", 3));
    EXPECT_EQ(
        fields::integer(doc(QStringLiteral("tenants/") + kOrg), QStringLiteral("memberCount")), 2);
    EXPECT_EQ(fields::string(doc(QStringLiteral("users/new-uid/memberships/") + kOrg),
                             QStringLiteral("orgId")),
              kOrg);
}

TEST_F(FirestoreServiceTest, AFailedBatchWritesNothingAndLogsNoCommit) {
    run(service.executeBatch(creationBatch(scheduler.currentDateTime())));
    log.clear();
    // The invitation does not exist: its update fails the whole acceptance.
    auto outcome = test::start(service.executeBatch(
        acceptanceBatch(QStringLiteral("new-uid"), QStringLiteral("missing"))));
    ASSERT_TRUE(outcome->failedWith<DocumentDatabaseError>()) << "the client's error, unchanged";
    EXPECT_FALSE(exists(QStringLiteral("tenants/%1/members/new-uid").arg(kOrg)));
    EXPECT_FALSE(exists(QStringLiteral("users/new-uid/memberships/") + kOrg));
    EXPECT_EQ(
        fields::integer(doc(QStringLiteral("tenants/") + kOrg), QStringLiteral("memberCount")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("Batched write committed")));

    log.clear();
    run(service.executeBatch({}));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(FirestoreServiceTest, UserMetadataKeepsItsCreationDateAcrossSignInsAndFailedReads) {
    run(service.syncUserMetadata(QStringLiteral("u1"), QStringLiteral("a@example.com"),
                                 QStringLiteral("Ann"), QStringLiteral("google.com")));
    const auto first = doc(QStringLiteral("users/u1"));
    const auto created = fields::date(first, QStringLiteral("createdAt"));
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(
        log.contains(QStringLiteral("User metadata synced to Firestore"), QStringLiteral("auth")));

    local.commitWrites(
        {DocumentWrite::set(QStringLiteral("users/u1"), {{QStringLiteral("extra"), 1}}, true)});
    scheduler.advanceSeconds(60);
    run(service.syncUserMetadata(QStringLiteral("u1"), QString(), QStringLiteral("Ann"),
                                 QStringLiteral("google.com")));
    scheduler.advanceSeconds(60);
    db.failReads = true;
    run(service.syncUserMetadata(QStringLiteral("u1"), QString(), QStringLiteral("Ann"),
                                 QStringLiteral("google.com")));
    const auto last = doc(QStringLiteral("users/u1"));
    EXPECT_EQ(fields::date(last, QStringLiteral("createdAt")), created);
    EXPECT_EQ(fields::date(last, QStringLiteral("lastSignInAt")),
              scheduler.currentDateTime().toUTC());
    EXPECT_EQ(fields::string(last, QStringLiteral("email")), QString());
    EXPECT_EQ(fields::integer(last, QStringLiteral("extra")), 1);
}

TEST_F(FirestoreServiceTest, MissingDocumentsAreNamedInDocumentNotFound) {
    struct Case {
        std::function<Task<DocumentFields>()> read;
        QString description;
    };
    const QList<Case> cases{
        {[&] { return service.getUser(QStringLiteral("u9")); },
         QStringLiteral("Document not found: users/u9")},
        {[&] { return service.getTenant(QStringLiteral("o9")); },
         QStringLiteral("Document not found: tenants/o9")},
        {[&] { return service.getMember(QStringLiteral("o9"), QStringLiteral("u9")); },
         QStringLiteral("Document not found: tenants/o9/members/u9")},
        {[&] { return service.getInvitation(QStringLiteral("o9"), QStringLiteral("i9")); },
         QStringLiteral("Document not found: tenants/o9/invitations/i9")},
        {[&] { return service.loadKeyBackup(QString(), QStringLiteral("o9")); },
         QStringLiteral("Document not found: empty userId")},
        {[&] { return service.loadKeyBackup(QStringLiteral("u9"), QStringLiteral("o9")); },
         QStringLiteral("Document not found: keyBackups/o9")},
        {[&] { return service.loadKeyRequest(QStringLiteral("o9"), QString()); },
         QStringLiteral("Document not found: empty requestingUserId")},
        {[&] { return service.loadKeyRequest(QStringLiteral("o9"), QStringLiteral("u9")); },
         QStringLiteral("Document not found: keyRequests/u9")},
    };
    for (const Case& c : cases) {
        auto outcome = test::start(c.read());
        const auto error = outcome->errorAs<FirestoreError>();
        ASSERT_TRUE(error.has_value()) << c.description.toStdString();
        EXPECT_EQ(error->kind(), FirestoreError::documentNotFound);
        EXPECT_EQ(error->userMessage(), c.description);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Key backup not found {orgId=o9, userId=u9}")));
}

TEST_F(FirestoreServiceTest, IdsFromOutsideCannotReachOtherPathsAndEmptyIdsFail) {
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."),
                               QStringLiteral("a/b"), QStringLiteral("x/../../users")}) {
        EXPECT_TRUE(test::start(service.getInvitation(kOrg, bad))->failedWith<FirestoreError>());
        EXPECT_TRUE(test::start(service.getTenant(bad))->failedWith<FirestoreError>());
        EXPECT_TRUE(
            test::start(service.saveKeyBackup(bad, kOrg, {}))->failedWith<FirestoreError>());
        EXPECT_TRUE(
            test::start(service.createKeyRequest(kOrg, bad, {}))->failedWith<FirestoreError>());
        EXPECT_TRUE(test::start(service.updateKeyRequest(bad, QStringLiteral("u"), {}))
                        ->failedWith<FirestoreError>());
        EXPECT_TRUE(
            test::start(service.syncUserMetadata(bad, {}, {}, {}))->failedWith<FirestoreError>());
        // A batch addresses documents by whole paths, built by its callers from the same ids.
        const QString invitation = QStringLiteral("tenants/%1/invitations/").arg(kOrg) + bad;
        EXPECT_TRUE(
            test::start(service.executeBatch(
                            {FirestoreBatchOp::set(QStringLiteral("users/u"), {}, false),
                             FirestoreBatchOp::increment(invitation, QStringLiteral("n"), 1)}))
                ->failedWith<FirestoreError>());
    }
    EXPECT_EQ(db.commits, 0);
}

TEST_F(FirestoreServiceTest, KeyBackupsAndRequestsKeepTheirBytesAndMergeRules) {
    const QByteArray wrapped(48, '\0');
    run(service.saveKeyBackup(QStringLiteral("u1"), kOrg,
                              {{QStringLiteral("wrappedKey"), fields::bytes(wrapped)},
                               {QStringLiteral("iterations"), 600000}}));
    run(service.saveKeyBackup(QStringLiteral("u1"), kOrg, {{QStringLiteral("keyVersion"), 2}}));
    const auto backup = run(service.loadKeyBackup(QStringLiteral("u1"), kOrg));
    EXPECT_EQ(fields::data(backup, QStringLiteral("wrappedKey")), wrapped);
    EXPECT_EQ(fields::integer(backup, QStringLiteral("keyVersion")), 2);

    run(service.createKeyRequest(kOrg, QStringLiteral("u1"),
                                 {{QStringLiteral("status"), QStringLiteral("pending")},
                                  {QStringLiteral("reason"), QStringLiteral("new laptop")}}));
    run(service.updateKeyRequest(kOrg, QStringLiteral("u1"), {{QStringLiteral("attempts"), 1}}));
    run(service.createKeyRequest(kOrg, QStringLiteral("u1"),
                                 {{QStringLiteral("status"), QStringLiteral("pending")}}));
    const auto request = run(service.loadKeyRequest(kOrg, QStringLiteral("u1")));
    EXPECT_FALSE(request.contains(QStringLiteral("attempts"))) << "creation replaces the request";
    EXPECT_TRUE(test::start(service.updateKeyRequest(kOrg, QStringLiteral("nobody"), {}))
                    ->failedWith<DocumentDatabaseError>());
}

TEST_F(FirestoreServiceTest, AuditEntriesGetTheServerTimestampInPlaceOfTheCallers) {
    run(service.addAuditLogEntry(kOrg, {{QStringLiteral("action"), QStringLiteral("org.created")},
                                        {QStringLiteral("timestamp"), QStringLiteral("client")}}));
    const auto entries = local.readCollection(QStringLiteral("tenants/%1/auditLog").arg(kOrg));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(fields::date(entries[0].data, QStringLiteral("timestamp")),
              scheduler.currentDateTime().toUTC());
}

TEST_F(FirestoreServiceTest, KeyRequestListenerSeesAbsenceThenTheDocumentUntilRemoved) {
    QList<std::optional<QString>> seen;
    auto handle = service.listenToKeyRequest(
        kOrg, QStringLiteral("u1"), [&](const std::optional<DocumentFields>& f) {
            seen.append(f ? fields::string(*f, QStringLiteral("status")) : std::nullopt);
        });
    scheduler.runPending();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].has_value());
    run(service.createKeyRequest(kOrg, QStringLiteral("u1"),
                                 {{QStringLiteral("status"), QStringLiteral("pending")}}));
    scheduler.runPending();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1], QStringLiteral("pending"));
    handle->remove();
    run(service.updateKeyRequest(kOrg, QStringLiteral("u1"),
                                 {{QStringLiteral("status"), QStringLiteral("fulfilled")}}));
    scheduler.runPending();
    EXPECT_EQ(seen.size(), 2);
}

class FailingListenerDatabase final : public DocumentDatabase {
public:
    Task<DocumentSnapshot> getDocument(QString) override { co_return DocumentSnapshot{}; }
    Task<QList<DocumentSnapshot>> getCollection(QString) override { co_return {}; }
    Task<void> commit(QList<DocumentWrite>) override { co_return; }
    Task<QString> addDocument(QString, DocumentFields) override { co_return QString(); }
    std::shared_ptr<ListenerRegistration> listenToDocument(QString, DocumentListener l) override {
        const DocumentDatabaseError error(DocumentDatabaseError::Unavailable,
                                          QStringLiteral("denied"));
        l(std::nullopt, &error);
        return std::make_shared<ListenerRegistration>([] {});
    }
    std::shared_ptr<ListenerRegistration> listenToCollection(QString,
                                                             CollectionListener l) override {
        const DocumentDatabaseError error(DocumentDatabaseError::Unavailable,
                                          QStringLiteral("denied"));
        l({}, &error);
        return std::make_shared<ListenerRegistration>([] {});
    }
};

TEST_F(FirestoreServiceTest, ListenerErrorsAreLoggedAndReachTheOwner) {
    FailingListenerDatabase failing;
    FirestoreService gateway(failing);
    int changes = 0;
    QStringList errors;
    gateway.listenToKeyRequest(
        kOrg, QStringLiteral("u1"), [&](const std::optional<DocumentFields>&) { ++changes; },
        [&](const Error& error) { errors << error.userMessage(); });
    gateway.listenToKeyRequests(
        kOrg, [&](const QList<DocumentEntry>&) { ++changes; },
        [&](const Error& error) { errors << error.userMessage(); });
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(errors, (QStringList{QStringLiteral("denied"), QStringLiteral("denied")}));
    EXPECT_EQ(log.count(QStringLiteral("Snapshot listener failed")), 2);
}

} // namespace
