// Creating an organization: its key, its documents, its local copy and its first audit entry.
#include "organizations/OrganizationService.h"
#include "OrganizationsFixture.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"

using namespace penwick;
using namespace penwick::test;

namespace {

class OrganizationServiceTest : public OrganizationsTest {
protected:
    OrganizationService& service = *orgs.organizations;

    Task<std::shared_ptr<Organization>> create(ModelContext& into) {
        return service.createOrganization(QStringLiteral("Acme"), QStringLiteral("acme"),
                                          QStringLiteral("owner-1"), QStringLiteral("Olive"),
                                          QStringLiteral("olive@example.com"), into);
    }
    int tenantCount() { return int(cloud.readCollection(QStringLiteral("tenants")).size()); }
};

TEST_F(OrganizationServiceTest, AnEmptyArgumentIsRefusedBeforeAnythingIsWritten) {
    const QString ok = QStringLiteral("x");
    for (int empty = 0; empty < 5; ++empty) {
        SCOPED_TRACE(empty);
        QStringList args(5, ok);
        args[empty].clear();
        auto outcome = start(
            service.createOrganization(args[0], args[1], args[2], args[3], args[4], context()));
        ASSERT_TRUE(outcome->errorAs<OrganizationError>());
        EXPECT_EQ(outcome->errorAs<OrganizationError>()->kind(), OrganizationError::invalidInput);
        EXPECT_EQ(outcome->errorAs<OrganizationError>()->userMessage(),
                  QStringLiteral("Invalid input parameters"));
    }
    // A slug names a document of its own, nowhere else.
    for (const QString& slug :
         {QStringLiteral("a/b/c"), QStringLiteral(".."), QStringLiteral("x/")}) {
        EXPECT_EQ(failureOf(service.createOrganization(ok, slug, ok, ok, ok, context())),
                  QStringLiteral("Invalid input parameters"));
    }
    EXPECT_EQ(documents.commits, 0);
    EXPECT_EQ(keychain.size(), 0u);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(log.lines(QStringLiteral("org")).isEmpty());
}

TEST_F(OrganizationServiceTest, ACreatedOrganizationHasItsKeyDocumentsRecordsAndAuditEntry) {
    const auto organization = run(create(context()));
    const QString orgId = organization->firestoreId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(orgId)
                    .hasMatch());

    const auto key = storedKey(orgId, QStringLiteral("owner-1"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32);

    const QDateTime now = scheduler.currentDateTime();
    const auto tenant = cloud.readDocument(QStringLiteral("tenants/") + orgId).data;
    EXPECT_EQ(tenant, (DocumentFields{{"name", QStringLiteral("Acme")},
                                      {"slug", QStringLiteral("acme")},
                                      {"ownerId", QStringLiteral("owner-1")},
                                      {"memberCount", 1},
                                      {"encryptionKeyVersion", 1},
                                      {"createdAt", fields::timestamp(now)},
                                      {"updatedAt", fields::timestamp(now)}}));
    EXPECT_EQ(cloud.readDocument(QStringLiteral("tenants/%1/members/owner-1").arg(orgId)).data,
              (DocumentFields{{"role", QStringLiteral("owner")},
                              {"displayName", QStringLiteral("Olive")},
                              {"email", QStringLiteral("olive@example.com")},
                              {"joinedAt", fields::timestamp(now)}}));
    EXPECT_EQ(cloud.readDocument(QStringLiteral("users/owner-1/memberships/") + orgId).data,
              (DocumentFields{{"role", QStringLiteral("owner")},
                              {"orgName", QStringLiteral("Acme")},
                              {"joinedAt", fields::timestamp(now)}}));
    EXPECT_EQ(cloud.readDocument(QStringLiteral("slugs/acme")).data,
              (DocumentFields{{"orgId", orgId}, {"claimedAt", fields::timestamp(now)}}));
    EXPECT_EQ(documents.commits, 1) << "one batch";

    EXPECT_FALSE(context().hasChanges()) << "saved";
    const auto rows = context().fetch<Organization>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], organization);
    EXPECT_EQ(organization->encryptionKeyVersion(), 1);
    EXPECT_EQ(organization->ownerId(), QStringLiteral("owner-1"));
    const auto members = context().fetch<OrganizationMember>();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]->role(), MemberRole::owner);
    EXPECT_EQ(members[0]->invitedBy(), std::nullopt);

    const auto entries = auditDocuments(orgId);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(fields::string(entries[0].data, QStringLiteral("action")),
              QStringLiteral("org.created"));
    EXPECT_EQ(fields::fromCbor(entries[0].data.value(QStringLiteral("metadata")).toMap()),
              (DocumentFields{{"orgName", QStringLiteral("Acme")}}));
    EXPECT_TRUE(log.contains(QStringLiteral("Organization created successfully {orgId=") + orgId));
}

TEST_F(OrganizationServiceTest, AKeychainFailureLeavesNoOrganizationAndARetryMakesOne) {
    keychain.failNext(InMemoryKeychain::Op::Add, keychainstatus::kInteractionNotAllowed);
    auto failed = start(create(context()));
    ASSERT_TRUE(failed->errorAs<KeychainError>());
    EXPECT_EQ(failed->errorAs<KeychainError>()->status(), keychainstatus::kInteractionNotAllowed);
    EXPECT_EQ(tenantCount(), 0) << "an organization whose key exists nowhere";
    EXPECT_TRUE(cloud.readCollection(QStringLiteral("slugs")).isEmpty());
    EXPECT_FALSE(context().hasChanges());

    const auto organization = run(create(context()));
    EXPECT_EQ(tenantCount(), 1);
    EXPECT_EQ(keychain.size(), 1u);
    EXPECT_TRUE(storedKey(organization->firestoreId(), QStringLiteral("owner-1")));
}

TEST_F(OrganizationServiceTest, AFailedBatchTakesTheNewKeyAwayAgain) {
    documents.failCommits = true;
    auto failed = start(create(context()));
    ASSERT_TRUE(failed->errorAs<DocumentDatabaseError>());
    EXPECT_EQ(keychain.size(), 0u);
    EXPECT_EQ(tenantCount(), 0);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(auditDocuments(QStringLiteral("any")).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Batch failed — removing the new org key")));
}

TEST_F(OrganizationServiceTest, AFailedLocalSaveDoesNotFailTheCreation) {
    ModelContainer readOnly(WorkspaceManager::modelSchema(), ModelConfiguration::inMemory(false));
    const auto organization = run(create(readOnly.mainContext()));
    ASSERT_TRUE(organization);
    EXPECT_EQ(readOnly.mainContext().fetch<Organization>().size(), 1u) << "kept in the context";
    const QStringList lines = log.lines(QStringLiteral("org"));
    const qsizetype failure = lines.indexOf(QRegularExpression(
        QStringLiteral("^Saving the local store failed \\{.*op=createOrganization.*")));
    ASSERT_GE(failure, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.value(failure + 1), QStringLiteral("Step 3/5: Local models saved"));
    EXPECT_EQ(auditActions(organization->firestoreId()), QStringList{"org.created"});
}

} // namespace
