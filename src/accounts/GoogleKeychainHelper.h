#pragma once

#include "accounts/TurnQueue.h"
#include "foundation/Error.h"
#include "foundation/Task.h"
#include "platform/cloud/GoogleSignInClient.h"
#include "platform/keychain/Keychain.h"

#include <QSet>
#include <QString>

#include <memory>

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
// previous session usable. Saves and removals run one at a time in the order they were asked
// for: a slow removal started at sign-out can never delete a session saved after it.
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
    Task<void> removeItem(QString service);
    Task<void> writeData(QByteArray data, QString service);

    Keychain& m_keychain;
    QSet<QString> m_attributes;
    TurnQueue m_writes;
};

// The Google client's token store over the helper, under one item name. It shares the helper:
// the client may still be saving or removing the session through it after whoever installed the
// store is gone, and each operation keeps the helper alive until it ends.
class GoogleKeychainTokenStore final : public GoogleTokenStore {
public:
    static inline const QString kItemName = QStringLiteral("com.vantu.penwick.google-auth");

    explicit GoogleKeychainTokenStore(std::shared_ptr<GoogleKeychainHelper> helper,
                                      QString itemName = kItemName);
    Task<void> save(QByteArray session) override;
    Task<std::optional<QByteArray>> read() override;
    Task<void> remove() override;

private:
    std::shared_ptr<GoogleKeychainHelper> m_helper;
    QString m_itemName;
};

} // namespace penwick
