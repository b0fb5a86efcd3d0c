#pragma once

#include "foundation/Error.h"
#include "foundation/Task.h"
#include "platform/cloud/DocumentFields.h"

#include <QByteArray>
#include <QString>

namespace penwick {

// What the key backup needs of the encryption service: the organization key from the keychain
// and its password-protected backup record.
class KeyBackupEncryption {
public:
    virtual ~KeyBackupEncryption() = default;
    virtual Task<QByteArray> retrieveOrgKey(QString orgId, QString userId) = 0;
    // The record stored as the key backup ("wrappedKey", "salt", "iterations", "keyVersion",
    // "createdAt"). Throws on an empty password or a failed seal. The password derivation is
    // slow by design, so it runs off the caller's thread.
    virtual Task<DocumentFields> wrapKeyWithPassword(QByteArray key, QString password,
                                                     qint64 keyVersion) = 0;
    // Thrown when no key can be derived (an empty user id reaches the backup).
    virtual Error keyDerivationFailed() const = 0;
};

} // namespace penwick
