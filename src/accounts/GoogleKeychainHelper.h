#pragma once

#include "foundation/Error.h"
#include "foundation/Task.h"
#include "platform/cloud/GoogleSignInClient.h"
#include "platform/keychain/Keychain.h"

#include <QSet>
#include <QString>

namespace penwick {

// The failures of the Google session store, one kind per role.
class GoogleKeychainError : public Error {
public:
    enum Kind {
        unhandledStatus = 1,
        passwordNotFound,
        unexpectedPasswordData,
        failedToDeletePassword,
        failedToDeletePasswordItemNotFound,
        failedToSetPassword,
        noService,
    };
    GoogleKeychainError(Kind kind, QString service, int status = 0);
    Kind kind() const { return static_cast<Kind>(code()); }
    const QString& service() const { return m_service; }
    int status() const { return m_status; }

private:
    QString m_service;
    int m_status;
};

// Keeps the Google sign-in session as one keychain item (account "OAuth") per service. Saving
// replaces the stored session only once the new one is in place, so a failed save keeps the
// previous session usable.
class GoogleKeychainHelper {
public:
    static inline const QString kAccountName = QStringLiteral("OAuth");

    GoogleKeychainHelper(Keychain& keychain, QSet<QString> keychainAttributes = {});

    QString accountName() const { return kAccountName; }
    const QSet<QString>& keychainAttributes() const { return m_attributes; }

    Task<QByteArray> readData(QString service);
    Task<QString> readText(QString service);
    Task<void> remove(QString service);
    Task<void> saveData(QByteArray data, QString service);
    Task<void> saveText(QString text, QString service);

private:
    Keychain& m_keychain;
    QSet<QString> m_attributes;
};

// The Google client's token store over the helper, under one item name.
class GoogleKeychainTokenStore final : public GoogleTokenStore {
public:
    static inline const QString kItemName = QStringLiteral("com.vantu.penwick.google-auth");

    explicit GoogleKeychainTokenStore(GoogleKeychainHelper& helper, QString itemName = kItemName);
    Task<void> save(QByteArray session) override;
    Task<std::optional<QByteArray>> read() override;
    Task<void> remove() override;

private:
    GoogleKeychainHelper& m_helper;
    QString m_itemName;
};

} // namespace penwick
