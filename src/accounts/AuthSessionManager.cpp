#include "accounts/AuthSessionManager.h"

#include "accounts/FirestoreService.h"
#include "accounts/KeyBackupEncryption.h"
#include "accounts/SecretText.h"
#include "logging/Log.h"

#include <optional>

namespace penwick {

using Cat = Log::Category;

AuthSessionManager::AuthSessionManager(FirestoreServiceProtocol& firestore,
                                       KeyBackupEncryption* encryption)
    : m_firestore(firestore), m_encryption(encryption) {}

Task<void> AuthSessionManager::createKeyBackupOnInitialKeyReceipt(QString userId, QString password,
                                                                  QString orgId,
                                                                  qint64 keyVersion) {
    const WipeOnExit wipePassword(password);
    if (orgId.isEmpty()) {
        co_return;
    }
    std::optional<LogError> failure;
    try {
        if (!m_encryption) {
            throw Error(QStringLiteral("penwick.encryption"), 1,
                        QStringLiteral("The encryption service is not available."));
        }
        if (userId.isEmpty()) {
            throw m_encryption->keyDerivationFailed();
        }
        Log::info(Cat::encryption, QStringLiteral("Creating key backup"),
                  {{QStringLiteral("orgId"), orgId}});
        QByteArray key = co_await m_encryption->retrieveOrgKey(orgId, userId);
        const WipeOnExit wipeKey(key);
        const DocumentFields record =
            co_await m_encryption->wrapKeyWithPassword(key, password, keyVersion);
        co_await m_firestore.saveKeyBackup(userId, orgId, record);
        Log::info(Cat::encryption, QStringLiteral("Key backup created on initial key receipt"),
                  {{QStringLiteral("orgId"), orgId}});
    } catch (const std::exception& error) {
        failure = LogError(error);
    }
    if (failure) {
        Log::error(
            Cat::encryption, QStringLiteral("Failed to create key backup on initial key receipt"),
            *failure,
            {{QStringLiteral("orgId"), orgId}, {QStringLiteral("error"), failure->description()}});
    }
}

} // namespace penwick
