// Sealed blobs, the keychain side of organization keys, and key wrapping, on the crypto worker
// (inline under the virtual scheduler).
#include "OrganizationsFixture.h"
#include "organizations/KeyWrapping.h"
#include "organizations/SealedBlob.h"
#include "support/FakeRandomSource.h"

using namespace penwick;
using namespace penwick::test;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.userMessage();
    }
    return {};
}

// Published AES-GCM test case 14 in the blob's layout: zero key, zero nonce, 16 zero bytes.
const QByteArray kCase14Blob = hex("0100000001"
                                   "000000000000000000000000"
                                   "cea7403d4d606b6e074ec5d3baf39d18"
                                   "d0d1c8a799996bf0265b98b5d48ab919");

TEST(SealedBlobTest, OpensThePublishedGcmCaseAndLaysOutWhatItSeals) {
    EXPECT_EQ(sealedblob::open(kCase14Blob, QByteArray(32, '\0')).toByteArray(),
              QByteArray(16, '\0'));

    FakeRandomSource random; // nonce 01 02 … 0c
    const QByteArray blob = sealedblob::seal(testKey('k'), testKey('s'), 1, random);
    ASSERT_EQ(blob.size(), 65); // 1 + 4 + 12 + 32 + 16
    EXPECT_EQ(blob.first(5), hex("0100000001"));
    EXPECT_EQ(blob.sliced(5, 12), hex("0102030405060708090a0b0c"));
    EXPECT_EQ(sealedblob::open(blob, testKey('s')).toByteArray(), testKey('k'));
    EXPECT_EQ(sealedblob::seal({}, testKey('s'), 0xFFFFFFFFLL, random).size(), 33);
    EXPECT_EQ(sealedblob::seal({}, testKey('s'), 0xFFFFFFFFLL, random).first(5), hex("01ffffffff"));
}

TEST(SealedBlobTest, TamperTable) {
    FakeRandomSource random;
    const QByteArray key = testKey('s');
    const QByteArray blob = sealedblob::seal(testKey('k'), key, 7, random);
    for (qsizetype i = 0; i < blob.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray altered = blob;
        altered[i] = char(altered[i] ^ 0x10);
        try {
            const SecureBytes opened = sealedblob::open(altered, key);
            // The version bytes are outside the tag: only a comparison would notice them.
            EXPECT_TRUE(i >= 1 && i <= 4) << "an altered byte opened";
            EXPECT_EQ(opened.toByteArray(), testKey('k'));
        } catch (const EncryptionError& error) {
            EXPECT_EQ(error.kind(), i == 0 ? EncryptionError::unsupportedBlobVersion
                                           : EncryptionError::decryptionFailed);
            EXPECT_FALSE(i >= 1 && i <= 4);
        }
    }
    struct Case {
        const char* name;
        QByteArray blob;
        QByteArray key;
        std::optional<qint64> expected;
        QString message;
    };
    QByteArray version2(33, '\0');
    version2[0] = 2;
    const Case cases[] = {
        {"32 bytes", blob.first(32), key, {}, QStringLiteral("Invalid encrypted data format")},
        {"empty", QByteArray(), key, {}, QStringLiteral("Invalid encrypted data format")},
        {"version 2", version2, key, {}, QStringLiteral("Unsupported encryption blob version: 2")},
        {"expected version", blob, key, 2,
         QStringLiteral("Key version mismatch: expected 2, blob contains 7")},
        {"wrong key",
         blob,
         testKey('t'),
         {},
         QStringLiteral("Decryption failed: authentication failed")},
        {"cut tag",
         blob.first(blob.size() - 1),
         key,
         {},
         QStringLiteral("Decryption failed: authentication failed")},
        {"short key",
         blob,
         QByteArray(16, 's'),
         {},
         QStringLiteral("Decryption failed: invalid key size: 16 bytes (expected 32)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf([&] { sealedblob::open(c.blob, c.key, c.expected); }), c.message);
    }
    EXPECT_EQ(sealedblob::open(blob, key, 7).toByteArray(), testKey('k'));
}

TEST(SealedBlobTest, RefusesWhatCannotBeSealed) {
    FakeRandomSource random;
    EXPECT_EQ(messageOf([&] { sealedblob::seal("x", testKey('s'), -1, random); }),
              QStringLiteral("Encryption failed: Key version -1 does not fit the blob"));
    EXPECT_EQ(messageOf([&] { sealedblob::seal("x", testKey('s'), 0x100000000LL, random); }),
              QStringLiteral("Encryption failed: Key version 4294967296 does not fit the blob"));
    EXPECT_EQ(messageOf([&] { sealedblob::seal("x", QByteArray(31, 's'), 1, random); }),
              QStringLiteral("Encryption failed: invalid key size: 31 bytes (expected 32)"));
    random.failNext(-1);
    EXPECT_EQ(messageOf([&] { sealedblob::seal("x", testKey('s'), 1, random); }),
              QStringLiteral("Encryption failed: Failed to generate a random nonce"));
}

TEST(KeyWrappingTest, AnUnwrappedKeyOfTheWrongSizeIsRefused) {
    LogCapture log;
    // The published case's plaintext, sealed by an outside producer under derived keys.
    const QByteArray salt("0123456789abcdef");
    const QByteArray passwordKey = crypto::pbkdf2HmacSha256("pw", salt, 1, 32).toByteArray();
    const QByteArray backup =
        producerBlob(QByteArray(16, '\0'), passwordKey, 1, QByteArray(12, '\0'));
    EXPECT_EQ(messageOf([&] { keywrapping::unwrapKeyWithPassword(backup, salt, "pw", 1); }),
              QStringLiteral(
                  "Decryption failed: Unwrapped key has invalid size: 16 bytes (expected 32)"));
    const QByteArray invite =
        producerBlob(QByteArray(16, '\0'), producerInviteKey("tok"), 1, QByteArray(12, '\0'));
    EXPECT_EQ(messageOf([&] { keywrapping::unwrapKeyFromInvite(invite, "tok"); }),
              QStringLiteral(
                  "Decryption failed: Unwrapped org key has invalid size: 16 bytes (expected 32)"));
    EXPECT_EQ(keywrapping::deriveInviteKey("tok").toByteArray(), producerInviteKey("tok"));
}

class EncryptionServiceTest : public OrganizationsTest {};

TEST_F(EncryptionServiceTest, KeysAreStoredPerOrganizationAndUserAndReadBack) {
    run(encryption.storeOrgKey(SecureBytes::copyOf(testKey('a')), QStringLiteral("org-1"),
                               QStringLiteral("user-9")));
    EXPECT_EQ(
        keychain.item(QStringLiteral("com.vantu.penwick.orgkey"), QStringLiteral("org-1:user-9")),
        testKey('a'));
    run(encryption.storeOrgKey(SecureBytes::copyOf(testKey('b')), QStringLiteral("org-1"),
                               QStringLiteral("user-9")));
    EXPECT_EQ(keychain.size(), 1u);
    EXPECT_EQ(run(encryption.retrieveOrgKey(QStringLiteral("org-1"), QStringLiteral("user-9"))),
              testKey('b'));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Org key retrieved successfully {keySize=256 bits, orgId=org-1, userId=user-9}")));

    run(encryption.deleteOrgKey(QStringLiteral("org-1"), QStringLiteral("user-9")));
    EXPECT_EQ(keychain.size(), 0u);
    run(encryption.deleteOrgKey(QStringLiteral("org-1"), QStringLiteral("user-9")));
    run(encryption.deleteDeprecatedPersonalKey(QStringLiteral("user-9")));
    EXPECT_TRUE(
        keychain.calls().contains(QStringLiteral("remove com.vantu.penwick.personalkey/user-9")));

    auto missing =
        start(encryption.retrieveOrgKey(QStringLiteral("org-1"), QStringLiteral("user-9")));
    ASSERT_TRUE(missing->errorAs<KeychainError>());
    EXPECT_EQ(missing->errorAs<KeychainError>()->kind(), KeychainError::itemNotFound);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to retrieve org key from the keyring")));
}

TEST_F(EncryptionServiceTest, AStoredValueThatIsNotAKeyNeverReachesTheCipher) {
    for (const qsizetype size : {0, 16, 31, 33, 64}) {
        SCOPED_TRACE(size);
        plantKey(QStringLiteral("org"), QStringLiteral("user"), QByteArray(size, 'x'));
        auto read = start(encryption.retrieveOrgKey(QStringLiteral("org"), QStringLiteral("user")));
        ASSERT_TRUE(read->errorAs<KeychainError>());
        EXPECT_EQ(read->errorAs<KeychainError>()->kind(), KeychainError::dataConversionFailed);
        // Nor does the key backup seal anything from it.
        auto wrapped =
            start(encryption.wrapKeyWithPassword(QByteArray(size, 'x'), QStringLiteral("pw"), 1));
        ASSERT_TRUE(wrapped->errorAs<EncryptionError>());
        EXPECT_EQ(wrapped->errorAs<EncryptionError>()->kind(), EncryptionError::encryptionFailed);
    }
}

TEST_F(EncryptionServiceTest, KeychainFailuresAreLoggedAndPassedOnUnchanged) {
    keychain.failNext(InMemoryKeychain::Op::Add, keychainstatus::kInteractionNotAllowed);
    auto stored = start(encryption.storeOrgKey(SecureBytes::copyOf(testKey('a')),
                                               QStringLiteral("org"), QStringLiteral("user")));
    ASSERT_TRUE(stored->errorAs<KeychainError>());
    EXPECT_EQ(stored->errorAs<KeychainError>()->status(), keychainstatus::kInteractionNotAllowed);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Failed to store org key in the keyring {error=Keyring error: -25308 "
        "(interactionNotAllowed), orgId=org, service=com.vantu.penwick.orgkey, userId=user}")));
    keychain.failNext(InMemoryKeychain::Op::Remove, keychainstatus::kAuthFailed);
    EXPECT_EQ(failureOf(encryption.deleteDeprecatedPersonalKey(QStringLiteral("user"))),
              QStringLiteral("Keyring error: -25293 (authFailed)"));
}

TEST_F(EncryptionServiceTest, GeneratedKeysAre32FreshBytes) {
    const SecureBytes a = run(encryption.generateOrgKey());
    const SecureBytes b = run(encryption.generateOrgKey());
    EXPECT_EQ(a.size(), 32);
    EXPECT_FALSE(a == b);
    FakeRandomSource failing;
    failing.failNext(-1);
    EncryptionService other(*orgs.keychainService, scheduler, scheduler, failing);
    EXPECT_EQ(failureOf(other.generateOrgKey()),
              QStringLiteral("Encryption failed: Failed to generate a random key"));
}

TEST_F(EncryptionServiceTest, APasswordBackupOpensWithItsPasswordOnly) {
    const QByteArray key = testKey('K');
    const DocumentFields record =
        run(encryption.wrapKeyWithPassword(key, QStringLiteral("correct horse"), 3));
    const DocumentFields again =
        run(encryption.wrapKeyWithPassword(key, QStringLiteral("correct horse"), 3));
    const QByteArray wrapped = *fields::data(record, QStringLiteral("wrappedKey"));
    const QByteArray salt = *fields::data(record, QStringLiteral("salt"));
    EXPECT_EQ(wrapped.size(), 65);
    EXPECT_EQ(wrapped.first(5), hex("0100000003"));
    EXPECT_EQ(salt.size(), 16);
    EXPECT_EQ(fields::integer(record, QStringLiteral("iterations")), 600000);
    EXPECT_EQ(fields::integer(record, QStringLiteral("keyVersion")), 3);
    EXPECT_EQ(fields::date(record, QStringLiteral("createdAt")), scheduler.currentDateTime());
    EXPECT_NE(*fields::data(again, QStringLiteral("salt")), salt);
    EXPECT_NE(*fields::data(again, QStringLiteral("wrappedKey")), wrapped);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Org key wrapped with password backup {iterations=600000, keyVersion=3, saltLength=16}")));

    EXPECT_EQ(run(encryption.unwrapKeyWithPassword(wrapped, salt, QStringLiteral("correct horse"),
                                                   600000))
                  .toByteArray(),
              key);
    auto wrong = start(
        encryption.unwrapKeyWithPassword(wrapped, salt, QStringLiteral("correct horsE"), 600000));
    ASSERT_TRUE(wrong->errorAs<EncryptionError>());
    EXPECT_EQ(wrong->errorAs<EncryptionError>()->kind(), EncryptionError::decryptionFailed);
}

TEST_F(EncryptionServiceTest, RefusalsComeBeforeAnyDerivation) {
    const QByteArray salt(16, 's');
    const QByteArray key = testKey('K');
    const QByteArray wrapped =
        producerBlob(key, crypto::pbkdf2HmacSha256("pw", salt, 2000000, 32).toByteArray(), 1,
                     QByteArray(12, 'n'));
    struct Case {
        QString password;
        qint64 iterations;
        QString line; // "" when accepted
    };
    const Case cases[] = {
        {QString(), 0, QStringLiteral("Cannot unwrap key with empty password")},
        {QStringLiteral("pw"), 0, QStringLiteral("PBKDF2 iterations out of valid range")},
        {QStringLiteral("pw"), -5, QStringLiteral("PBKDF2 iterations out of valid range")},
        {QStringLiteral("pw"), 2000001,
         QStringLiteral("PBKDF2 iterations out of valid range {iterations=2000001, "
                        "maxAllowed=2000000}")},
        {QStringLiteral("pw"), 2000000, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iterations);
        log.clear();
        auto outcome =
            start(encryption.unwrapKeyWithPassword(wrapped, salt, c.password, c.iterations));
        if (c.line.isEmpty()) {
            EXPECT_FALSE(outcome->error);
            EXPECT_EQ(outcome->value->toByteArray(), key);
            continue;
        }
        ASSERT_TRUE(outcome->errorAs<EncryptionError>());
        EXPECT_EQ(outcome->errorAs<EncryptionError>()->kind(),
                  EncryptionError::keyDerivationFailed);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(log.lines(QStringLiteral("encryption")).size(), 1) << "derived anyway";
    }
    EXPECT_EQ(failureOf(encryption.wrapKeyWithPassword(key, QString(), 1)),
              QStringLiteral("Key derivation failed"));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot wrap key with empty password")));
}

TEST_F(EncryptionServiceTest, PasswordsAreTakenByteForByte) {
    const QByteArray salt("salt");
    const SecureBytes composed =
        run(encryption.deriveKeyPBKDF2(QStringLiteral("caf\u00e9"), salt, 10));
    const SecureBytes decomposed =
        run(encryption.deriveKeyPBKDF2(QStringLiteral("cafe\u0301"), salt, 10));
    EXPECT_FALSE(composed == decomposed);
    EXPECT_EQ(run(encryption.deriveKeyPBKDF2(QStringLiteral("password"), "salt", 1))
                  .toByteArray()
                  .toHex(),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    const QChar lone[] = {QChar(0xDC00)};
    EXPECT_EQ(failureOf(encryption.deriveKeyPBKDF2(QString(lone, 1), salt, 10)),
              QStringLiteral("Key derivation failed"));
}

TEST_F(EncryptionServiceTest, ASaltThatCannotBeDrawnFailsTheWrapping) {
    FakeRandomSource failing;
    failing.failNext(42);
    EncryptionService other(*orgs.keychainService, scheduler, scheduler, failing);
    EXPECT_EQ(failureOf(other.wrapKeyWithPassword(testKey('K'), QStringLiteral("pw"), 1)),
              QStringLiteral("Key derivation failed"));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to generate random salt {status=42}")));
}

TEST_F(EncryptionServiceTest, AnInvitationKeyOpensWithItsTokenOnly) {
    const QByteArray key = testKey('I');
    const QByteArray sealed =
        producerBlob(key, producerInviteKey(QStringLiteral("t0ken-abc")), 1, QByteArray(12, 'n'));
    EXPECT_EQ(
        run(encryption.unwrapKeyFromInvite(sealed, QStringLiteral("t0ken-abc"))).toByteArray(),
        key);
    EXPECT_EQ(
        run(encryption.unwrapKeyFromInvite(sealed, QStringLiteral("t0ken-abc"))).toByteArray(),
        key);
    auto wrong = start(encryption.unwrapKeyFromInvite(sealed, QStringLiteral("t0ken-abd")));
    ASSERT_TRUE(wrong->errorAs<EncryptionError>());
    EXPECT_EQ(wrong->errorAs<EncryptionError>()->kind(), EncryptionError::decryptionFailed);
}

} // namespace
