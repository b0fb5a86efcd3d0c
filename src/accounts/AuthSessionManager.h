#pragma once

#include "foundation/Task.h"

#include <QString>

namespace penwick {

class FirestoreServiceProtocol;
class KeyBackupEncryption;

// The password-protected backup of an organization key, made when the account first receives
// that key.
class AuthSessionManager {
public:
    AuthSessionManager(FirestoreServiceProtocol& firestore, KeyBackupEncryption* encryption);

    // Never throws; the outcome goes to the log. The password copy is wiped when it ends.
    Task<void> createKeyBackupOnInitialKeyReceipt(QString userId, QString password, QString orgId,
                                                  qint64 keyVersion);

private:
    FirestoreServiceProtocol& m_firestore;
    KeyBackupEncryption* m_encryption;
};

} // namespace penwick
