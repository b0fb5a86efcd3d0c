// Getting an organization key back: from the password backup, or from a request an
// administrator fulfils with a passphrase.
#include "organizations/KeyRecoveryService.h"
#include "OrganizationsFixture.h"

#include <QSignalSpy>

using namespace penwick;
using namespace penwick::test;

namespace {

class KeyRecoveryServiceTest : public OrganizationsTest {
protected:
    KeyRecoveryService& recovery = *orgs.keyRecovery;
    const QString kOrg = QStringLiteral("ORG");
    const QString kUser = QStringLiteral("bea-1");
    const QByteArray kKey = testKey('R');
    const QString requestPath = QStringLiteral("tenants/ORG/keyRequests/bea-1");

    void putBackup(const QString& password, std::optional<QString> drop = std::nullopt) {
        const QByteArray salt("sixteen byte sal");
        DocumentFields backup{
            {"wrappedKey",
             fields::bytes(producerBlob(
                 kKey, crypto::pbkdf2HmacSha256(password.toUtf8(), salt, 1000, 32).toByteArray(), 1,
                 QByteArray(12, 'n')))},
            {"salt", fields::bytes(salt)},
            {"iterations", 1000},
            {"keyVersion", 1}};
        if (drop) {
            backup.remove(*drop);
        }
        cloud.commitWrites(
            {DocumentWrite::set(QStringLiteral("users/bea-1/keyBackups/ORG"), backup)});
    }
    DocumentFields request() { return cloud.readDocument(requestPath).data; }
    qint64 attempts() {
        return fields::integer(request(), QStringLiteral("attempts")).value_or(-1);
    }
    Task<void> apply(const QString& passphrase) {
        return recovery.applyFulfilledRequest(kUser, kOrg, passphrase);
    }
};

TEST_F(KeyRecoveryServiceTest, TheBackupCheckSaysWhetherThereIsOne) {
    QSignalSpy changes(&recovery, &KeyRecoveryService::hasBackupChanged);
    run(recovery.checkBackupAvailability(kUser, QString()));
    EXPECT_TRUE(log.lines().isEmpty()) << "asked for nothing";
    run(recovery.checkBackupAvailability(kUser, kOrg));
    EXPECT_FALSE(recovery.hasBackup());
    EXPECT_EQ(changes.count(), 0) << "an equal write";
    EXPECT_TRUE(log.contains(QStringLiteral("No key backup found {orgId=ORG}")));
    putBackup(QStringLiteral("pw"));
    run(recovery.checkBackupAvailability(kUser, kOrg));
    EXPECT_TRUE(recovery.hasBackup());
    EXPECT_TRUE(log.contains(QStringLiteral("Key backup found {orgId=ORG}")));
}

TEST_F(KeyRecoveryServiceTest, RestoringFromTheBackup) {
    EXPECT_EQ(failureOf(recovery.restoreFromBackup(kUser, kOrg, QString())),
              QStringLiteral("Password cannot be empty"));
    EXPECT_EQ(failureOf(recovery.restoreFromBackup(QString(), kOrg, QStringLiteral("pw"))),
              QStringLiteral("Invalid input parameters"));
    EXPECT_EQ(failureOf(recovery.restoreFromBackup(kUser, kOrg, QStringLiteral("pw"))),
              QStringLiteral("Document not found: keyBackups/ORG"));
    putBackup(QStringLiteral("pw"), QStringLiteral("salt"));
    EXPECT_EQ(failureOf(recovery.restoreFromBackup(kUser, kOrg, QStringLiteral("pw"))),
              QStringLiteral("Key backup data is malformed or incomplete"));
    EXPECT_TRUE(log.contains(QStringLiteral("Key backup data is malformed {orgId=ORG}")));

    putBackup(QStringLiteral("pw"));
    auto wrong = start(recovery.restoreFromBackup(kUser, kOrg, QStringLiteral("pW")));
    ASSERT_TRUE(wrong->errorAs<EncryptionError>());
    EXPECT_EQ(wrong->errorAs<EncryptionError>()->kind(), EncryptionError::decryptionFailed);
    EXPECT_FALSE(recovery.isLoading());
    EXPECT_FALSE(recovery.recoveryComplete());

    QSignalSpy loading(&recovery, &KeyRecoveryService::isLoadingChanged);
    run(recovery.restoreFromBackup(kUser, kOrg, QStringLiteral("pw")));
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(recovery.isLoading());
    EXPECT_TRUE(recovery.recoveryComplete());
    EXPECT_EQ(storedKey(kOrg, kUser), kKey);
    EXPECT_EQ(auditActions(kOrg), QStringList{"key.backupRestored"});
    EXPECT_EQ(fields::fromCbor(auditDocuments(kOrg)[0].data.value("metadata").toMap()),
              (DocumentFields{{"method", QStringLiteral("passwordBackup")}}));
}

TEST_F(KeyRecoveryServiceTest, ARequestIsFiledWholeEachTime) {
    run(recovery.createKeyRequest(kUser, kOrg, QStringLiteral("new laptop")));
    cloud.commitWrites({DocumentWrite::update(requestPath, {{"attempts", 3}})});
    run(recovery.createKeyRequest(kUser, kOrg, QString()));
    EXPECT_EQ(request(),
              (DocumentFields{{"requestingUserId", kUser},
                              {"orgId", kOrg},
                              {"reason", QString()},
                              {"status", QStringLiteral("pending")},
                              {"createdAt", fields::timestamp(scheduler.currentDateTime())}}));
    ASSERT_TRUE(recovery.pendingRequest());
    EXPECT_EQ(recovery.pendingRequest()->status, QStringLiteral("pending"));
    EXPECT_EQ(recovery.pendingRequest()->attempts, 0);
    EXPECT_EQ(auditActions(kOrg), (QStringList{"key.requestCreated", "key.requestCreated"}));
    EXPECT_EQ(failureOf(recovery.createKeyRequest(kUser, QString(), QString())),
              QStringLiteral("Invalid input parameters"));
}

TEST_F(KeyRecoveryServiceTest, TheListenerSeesTheFulfilment) {
    run(recovery.createKeyRequest(kUser, kOrg, QStringLiteral("why")));
    recovery.startFulfillmentListener(kUser, kOrg);
    ASSERT_TRUE(recovery.fulfillmentListener());
    scheduler.runPending();
    EXPECT_EQ(recovery.pendingRequest()->status, QStringLiteral("pending"));
    fulfilKeyRequest(cloud, kOrg, kUser, kKey, QStringLiteral("shared phrase"));
    scheduler.runPending();
    ASSERT_TRUE(recovery.pendingRequest());
    const KeyRequestInfo& seen = *recovery.pendingRequest();
    EXPECT_EQ(seen.status, QStringLiteral("fulfilled"));
    EXPECT_EQ(seen.reason, QStringLiteral("why"));
    EXPECT_EQ(seen.iterations, 1000);
    EXPECT_EQ(seen.salt->size(), 16);
    EXPECT_EQ(seen.wrappedKey->size(), 65);
    EXPECT_EQ(seen.id(), kUser);
    EXPECT_TRUE(log.contains(QStringLiteral("Key request fulfilled by admin {orgId=ORG}")));

    recovery.stopListeningForFulfillment();
    EXPECT_FALSE(recovery.fulfillmentListener());
    cloud.commitWrites({DocumentWrite::update(requestPath, {{"status", QStringLiteral("x")}})});
    scheduler.runPending();
    EXPECT_EQ(recovery.pendingRequest()->status, QStringLiteral("fulfilled"));
}

TEST_F(KeyRecoveryServiceTest, FiveWrongPassphrasesLockTheRequest) {
    run(recovery.createKeyRequest(kUser, kOrg, QString()));
    fulfilKeyRequest(cloud, kOrg, kUser, kKey, QStringLiteral("right"));
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        auto wrong = start(apply(QStringLiteral("wrong")));
        ASSERT_TRUE(wrong->errorAs<EncryptionError>());
        EXPECT_EQ(attempts(), n);
        EXPECT_EQ(fields::string(request(), QStringLiteral("status")), QStringLiteral("fulfilled"));
        EXPECT_TRUE(log.contains(
            QStringLiteral("Passphrase attempt failed {attempt=%1, maxAttempts=5, orgId=ORG}")
                .arg(n)));
        EXPECT_EQ(recovery.pendingRequest()->attempts, n);
        EXPECT_FALSE(recovery.isLoading());
    }
    auto fifth = start(apply(QStringLiteral("wrong")));
    ASSERT_TRUE(fifth->errorAs<EncryptionError>());
    EXPECT_EQ(attempts(), 5);
    EXPECT_EQ(fields::string(request(), QStringLiteral("status")), QStringLiteral("locked"));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Key request locked after max attempts {attempts=5, orgId=ORG}")));

    const DocumentFields before = request();
    EXPECT_EQ(
        failureOf(apply(QStringLiteral("right"))),
        QStringLiteral("Request locked after 5 failed attempts. Ask your admin to re-fulfill."));
    EXPECT_EQ(request(), before);
    EXPECT_EQ(keychain.size(), 0u);

    // Fulfilled again by the administrator: the right passphrase opens it.
    fulfilKeyRequest(cloud, kOrg, kUser, kKey, QStringLiteral("right"));
    run(apply(QStringLiteral("right")));
    EXPECT_TRUE(recovery.recoveryComplete());
    EXPECT_EQ(storedKey(kOrg, kUser), kKey);
    EXPECT_EQ(fields::string(request(), QStringLiteral("status")), QStringLiteral("fulfilled"));
    run(recovery.markRequestCompleted(kUser, kOrg));
    EXPECT_EQ(fields::string(request(), QStringLiteral("status")), QStringLiteral("completed"));
    EXPECT_EQ(fields::date(request(), QStringLiteral("completedAt")), scheduler.currentDateTime());
    const auto entries = auditDocuments(kOrg);
    EXPECT_EQ(auditActions(kOrg),
              (QStringList{"key.requestApplied", "key.requestCompleted", "key.requestCreated"}));
}

TEST_F(KeyRecoveryServiceTest, OnlyAPassphraseThatDoesNotOpenTheKeyCounts) {
    run(recovery.createKeyRequest(kUser, kOrg, QString()));
    fulfilKeyRequest(cloud, kOrg, kUser, kKey, QStringLiteral("right"));
    // The keychain refusing the key says nothing about the passphrase.
    keychain.failNext(InMemoryKeychain::Op::Add, keychainstatus::kInteractionNotAllowed);
    auto refused = start(apply(QStringLiteral("right")));
    ASSERT_TRUE(refused->errorAs<KeychainError>());
    EXPECT_EQ(attempts(), 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Passphrase attempt failed")));

    // A count that cannot be written does not hide the wrong passphrase.
    documents.failCommits = true;
    auto wrong = start(apply(QStringLiteral("wrong")));
    ASSERT_TRUE(wrong->errorAs<EncryptionError>());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to update key request attempts in Firestore")));
    documents.failCommits = false;

    cloud.commitWrites({DocumentWrite::set(requestPath, {{"status", QStringLiteral("fulfilled")},
                                                         {"wrappedKey", fields::bytes("x")},
                                                         {"iterations", 10}})});
    EXPECT_EQ(failureOf(apply(QStringLiteral("right"))),
              QStringLiteral("Key backup data is malformed or incomplete"));
    EXPECT_EQ(failureOf(apply(QString())), QStringLiteral("Password cannot be empty"));
}

TEST_F(KeyRecoveryServiceTest, ApplyingTwiceAtOnceCountsBothAttempts) {
    run(recovery.createKeyRequest(kUser, kOrg, QString()));
    fulfilKeyRequest(cloud, kOrg, kUser, kKey, QStringLiteral("right"));
    documents.readDelay = seconds(1);
    auto first = start(apply(QStringLiteral("wrong")));
    auto second = start(apply(QStringLiteral("also wrong")));
    scheduler.advanceSeconds(5);
    ASSERT_TRUE(first->finished && second->finished);
    EXPECT_TRUE(first->errorAs<EncryptionError>());
    EXPECT_TRUE(second->errorAs<EncryptionError>());
    documents.readDelay = {};
    EXPECT_EQ(attempts(), 2) << "a counted attempt was lost";
}

} // namespace
