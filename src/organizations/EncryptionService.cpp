#include "organizations/EncryptionService.h"

#include "accounts/KeychainService.h"
#include "accounts/SecretText.h"
#include "foundation/Clock.h"
#include "logging/Log.h"
#include "organizations/KeyWrapping.h"
#include "organizations/SealedBlob.h"
#include "platform/crypto/Crypto.h"
#include "platform/crypto/RandomSource.h"

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::encryption;

Log::Metadata ids(const QString& orgId, const QString& userId) {
    return {{QStringLiteral("orgId"), orgId}, {QStringLiteral("userId"), userId}};
}

Log::Metadata failure(const QString& orgId, const QString& userId, const std::exception& error) {
    Log::Metadata meta = ids(orgId, userId);
    meta.insert(QStringLiteral("service"), EncryptionService::kOrgKeyService);
    meta.insert(QStringLiteral("error"), LogError(error).description());
    return meta;
}

// The UTF-8 bytes of a password or secret. Text with no UTF-8 form cannot derive a key.
SecureBytes secretBytes(const QString& text) {
    try {
        return crypto::utf8Of(text);
    } catch (const CryptoError&) {
        throw EncryptionError::makeKeyDerivationFailed();
    }
}

} // namespace

EncryptionService::EncryptionService(KeychainServiceProtocol& keychain, Scheduler& mainThread,
                                     const Clock& clock, RandomSource& random)
    : m_keychain(keychain), m_clock(clock), m_random(random),
      m_worker(QStringLiteral("com.vantu.penwick.encryption"), mainThread) {}

EncryptionService::~EncryptionService() = default;

Task<SecureBytes> EncryptionService::generateOrgKey() {
    auto generate = [random = &m_random] {
        SecureBytes key(keywrapping::kKeySize);
        if (random->fill(key.data(), key.size()) != 0) {
            throw EncryptionError::makeEncryptionFailed(
                QStringLiteral("Failed to generate a random key"));
        }
        return key;
    };
    co_return co_await m_worker.run(std::move(generate));
}

Task<void> EncryptionService::storeOrgKey(SecureBytes key, QString orgId, QString userId) {
    Log::info(kCategory, QStringLiteral("Storing org key in the keyring"), ids(orgId, userId));
    QByteArray bytes = key.toByteArray();
    key.clear();
    const WipeOnExit wipeBytes(bytes);
    try {
        // A detached copy goes down; ours is wiped when this ends.
        co_await m_keychain.save(QByteArray(bytes.constData(), bytes.size()), kOrgKeyService,
                                 orgKeyAccount(orgId, userId));
    } catch (const std::exception& error) {
        Log::error(kCategory, QStringLiteral("Failed to store org key in the keyring"),
                   failure(orgId, userId, error));
        throw;
    }
    Log::info(kCategory, QStringLiteral("Org key stored successfully"), ids(orgId, userId));
}

Task<QByteArray> EncryptionService::retrieveOrgKey(QString orgId, QString userId) {
    Log::debug(kCategory, QStringLiteral("Retrieving org key from the keyring"),
               ids(orgId, userId));
    QByteArray key;
    try {
        key = co_await m_keychain.load(kOrgKeyService, orgKeyAccount(orgId, userId));
        if (key.size() != keywrapping::kKeySize) {
            // Anything else would be read past its end by AES-256 (or cut short); whoever wrote
            // it, it is not a key of ours.
            wipe(key);
            throw KeychainError::makeDataConversionFailed();
        }
    } catch (const std::exception& error) {
        Log::error(kCategory, QStringLiteral("Failed to retrieve org key from the keyring"),
                   failure(orgId, userId, error));
        throw;
    }
    Log::Metadata meta = ids(orgId, userId);
    meta.insert(QStringLiteral("keySize"),
                QString::number(key.size() * 8) + QStringLiteral(" bits"));
    Log::debug(kCategory, QStringLiteral("Org key retrieved successfully"), meta);
    co_return key;
}

Task<void> EncryptionService::deleteOrgKey(QString orgId, QString userId) {
    Log::info(kCategory, QStringLiteral("Deleting org key from the keyring"), ids(orgId, userId));
    co_await m_keychain.remove(kOrgKeyService, orgKeyAccount(orgId, userId));
}

Task<void> EncryptionService::deleteDeprecatedPersonalKey(QString userId) {
    Log::debug(kCategory, QStringLiteral("Deleting deprecated personal key"),
               {{QStringLiteral("userId"), userId}});
    co_await m_keychain.remove(kPersonalKeyService, userId);
}

Task<QByteArray> EncryptionService::seal(QByteArray plaintext, SecureBytes key, qint64 keyVersion) {
    auto work = [plaintext = std::move(plaintext), key = std::move(key), keyVersion,
                 random = &m_random] {
        return sealedblob::seal(plaintext, key.view(), keyVersion, *random);
    };
    co_return co_await m_worker.run(std::move(work));
}

Task<SecureBytes> EncryptionService::open(QByteArray blob, SecureBytes key,
                                          std::optional<qint64> expectedKeyVersion) {
    auto work = [blob = std::move(blob), key = std::move(key), expectedKeyVersion] {
        return sealedblob::open(blob, key.view(), expectedKeyVersion);
    };
    co_return co_await m_worker.run(std::move(work));
}

Task<SecureBytes> EncryptionService::deriveKeyPBKDF2(QString password, QByteArray salt,
                                                     qint64 iterations) {
    if (iterations < 1 || iterations > qint64(0xFFFFFFFFu)) {
        throw EncryptionError::makeKeyDerivationFailed();
    }
    auto work = [secret = secretBytes(password), salt = std::move(salt), iterations] {
        return keywrapping::deriveKeyPBKDF2(secret.view(), salt, quint32(iterations));
    };
    co_return co_await m_worker.run(std::move(work));
}

Task<DocumentFields> EncryptionService::wrapKeyWithPassword(QByteArray key, QString password,
                                                            qint64 keyVersion) {
    const QDateTime createdAt = m_clock.currentDateTime();
    auto work = [orgKey = SecureBytes::copyOf(key), secret = secretBytes(password), keyVersion,
                 random = &m_random] {
        return keywrapping::wrapKeyWithPassword(orgKey.view(), secret.view(), keyVersion, *random);
    };
    wipe(key);
    keywrapping::PasswordWrap wrap = co_await m_worker.run(std::move(work));
    co_return DocumentFields{
        {QStringLiteral("wrappedKey"), fields::bytes(wrap.wrappedKey)},
        {QStringLiteral("salt"), fields::bytes(wrap.salt)},
        {QStringLiteral("iterations"), qint64(keywrapping::kWrapIterations)},
        {QStringLiteral("keyVersion"), keyVersion},
        {QStringLiteral("createdAt"), fields::timestamp(createdAt)},
    };
}

Task<SecureBytes> EncryptionService::unwrapKeyWithPassword(QByteArray wrappedKey, QByteArray salt,
                                                           QString password, qint64 iterations) {
    auto work = [wrappedKey = std::move(wrappedKey), salt = std::move(salt),
                 secret = secretBytes(password), iterations] {
        return keywrapping::unwrapKeyWithPassword(wrappedKey, salt, secret.view(), iterations);
    };
    co_return co_await m_worker.run(std::move(work));
}

Task<SecureBytes> EncryptionService::unwrapKeyFromInvite(QByteArray wrappedKey, QString secret) {
    auto work = [wrappedKey = std::move(wrappedKey), secret = secretBytes(secret)] {
        return keywrapping::unwrapKeyFromInvite(wrappedKey, secret.view());
    };
    co_return co_await m_worker.run(std::move(work));
}

Error EncryptionService::keyDerivationFailed() const {
    return EncryptionError::makeKeyDerivationFailed();
}

} // namespace penwick
