#pragma once

#include "accounts/KeyBackupEncryption.h"
#include "foundation/SerialWorker.h"
#include "foundation/Task.h"
#include "model/WorkspaceDependencies.h"
#include "organizations/EncryptionError.h"
#include "platform/cloud/DocumentFields.h"
#include "platform/crypto/SecureBytes.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace penwick {

class Clock;
class KeychainServiceProtocol;
class RandomSource;
class Scheduler;

// Owns the life of organization keys on this device and the sealed blobs they travel in. A key is
// 32 random bytes, kept in the keychain under kOrgKeyService with the account "orgId:userId".
//
// Keychain failures are logged with the ids and rethrown as the keychain's own KeychainError, so
// a caller can tell a key missing from this device (itemNotFound) from other failures. All
// cryptography (key generation, sealing, opening, the slow password derivations) runs on one
// crypto worker thread, one operation at a time, awaited from the main thread, which never waits
// on a derivation. Secrets stay in SecureBytes wherever this service holds them; the QByteArray
// forms of the accounts' seam are the caller's to wipe. No log line carries a password, salt,
// token or key bytes.
//
// A running operation may outlive the service: what it does after an await touches only its own
// frame.
class EncryptionService final : public EncryptionServiceProtocol, public KeyBackupEncryption {
public:
    static inline const QString kOrgKeyService = QStringLiteral("com.vantu.penwick.orgkey");
    // Written by an earlier design; only ever deleted.
    static inline const QString kPersonalKeyService =
        QStringLiteral("com.vantu.penwick.personalkey");

    // `keychain`, `clock` and `random` must outlive the service; `mainThread` is where the
    // awaiting callers live.
    EncryptionService(KeychainServiceProtocol& keychain, Scheduler& mainThread, const Clock& clock,
                      RandomSource& random);
    ~EncryptionService() override;
    EncryptionService(const EncryptionService&) = delete;
    EncryptionService& operator=(const EncryptionService&) = delete;

    // A new 256-bit organization key from the random source. Throws encryptionFailed when the
    // source fails.
    Task<SecureBytes> generateOrgKey();

    // Keychain items. Store replaces an existing value; a stored value that is not 32 bytes is
    // refused on retrieval with the keychain's dataConversionFailed, so it never reaches a
    // cipher. Deleting an absent item is no failure.
    Task<void> storeOrgKey(SecureBytes key, QString orgId, QString userId);
    Task<QByteArray> retrieveOrgKey(QString orgId, QString userId) override;
    Task<void> deleteOrgKey(QString orgId, QString userId) override;
    Task<void> deleteDeprecatedPersonalKey(QString userId) override;

    // Sealed blobs (see SealedBlob.h).
    Task<QByteArray> seal(QByteArray plaintext, SecureBytes key, qint64 keyVersion);
    Task<SecureBytes> open(QByteArray blob, SecureBytes key,
                           std::optional<qint64> expectedKeyVersion = std::nullopt);

    // Key wrapping (see KeyWrapping.h).
    Task<SecureBytes> deriveKeyPBKDF2(QString password, QByteArray salt, qint64 iterations);
    // The key-backup record: "wrappedKey", "salt", "iterations", "keyVersion", "createdAt".
    Task<DocumentFields> wrapKeyWithPassword(QByteArray key, QString password,
                                             qint64 keyVersion) override;
    Task<SecureBytes> unwrapKeyWithPassword(QByteArray wrappedKey, QByteArray salt,
                                            QString password, qint64 iterations);
    Task<SecureBytes> unwrapKeyFromInvite(QByteArray wrappedKey, QString secret);

    Error keyDerivationFailed() const override;

    static QString orgKeyAccount(const QString& orgId, const QString& userId) {
        return orgId + QLatin1Char(':') + userId;
    }

private:
    KeychainServiceProtocol& m_keychain;
    const Clock& m_clock;
    RandomSource& m_random;
    SerialWorker m_worker;
};

} // namespace penwick
