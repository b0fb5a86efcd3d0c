#include "accounts/GoogleKeychainHelper.h"

#include "accounts/KeychainService.h"
#include "logging/Log.h"

#include <QStringDecoder>

namespace penwick {

using namespace keychainstatus;
using Cat = Log::Category;

namespace {
QString describe(GoogleKeychainError::Kind kind, const QString& service, int status) {
    switch (kind) {
    case GoogleKeychainError::unhandledStatus:
        return QStringLiteral("Unhandled keychain status %1 (%2).")
            .arg(QString::number(status), KeychainService::statusName(status));
    case GoogleKeychainError::passwordNotFound:
        return QStringLiteral("No saved session for %1.").arg(service);
    case GoogleKeychainError::unexpectedPasswordData:
        return QStringLiteral("The saved session for %1 is unreadable.").arg(service);
    case GoogleKeychainError::failedToDeletePassword:
        return QStringLiteral("The saved session for %1 could not be removed.").arg(service);
    case GoogleKeychainError::failedToDeletePasswordItemNotFound:
        return QStringLiteral("There is no saved session for %1 to remove.").arg(service);
    case GoogleKeychainError::failedToSetPassword:
        return QStringLiteral("The session for %1 could not be saved.").arg(service);
    case GoogleKeychainError::noService:
        return QStringLiteral("No keychain service was given.");
    }
    return {};
}

const QString kPrefix = QStringLiteral("[GoogleKeychain] ");

Log::Metadata statusMeta(const QString& service, int status) {
    return {{QStringLiteral("service"), service},
            {QStringLiteral("status"), QString::number(status)},
            {QStringLiteral("statusDesc"), KeychainService::statusName(status)}};
}
} // namespace

GoogleKeychainError::GoogleKeychainError(Kind kind, QString service, int status)
    : Error(QStringLiteral("penwick.google.keychain"), kind, describe(kind, service, status)),
      m_service(std::move(service)), m_status(status) {}

GoogleKeychainHelper::GoogleKeychainHelper(Keychain& keychain, QSet<QString> keychainAttributes)
    : m_keychain(keychain), m_attributes(std::move(keychainAttributes)) {}

Task<QByteArray> GoogleKeychainHelper::readData(QString service) {
    if (service.isEmpty()) {
        throw GoogleKeychainError(GoogleKeychainError::noService, service);
    }
    const KeychainReadResult result = co_await m_keychain.read(service, kAccountName);
    Log::debug(Cat::auth, kPrefix + QStringLiteral("SecItemCopyMatching"),
               statusMeta(service, result.status));
    if (result.status == kItemNotFound) {
        throw GoogleKeychainError(GoogleKeychainError::passwordNotFound, service);
    }
    if (result.status == kDecodeFailed) {
        throw GoogleKeychainError(GoogleKeychainError::unexpectedPasswordData, service);
    }
    if (!result.ok()) {
        Log::error(Cat::auth, kPrefix + QStringLiteral("SecItemCopyMatching failed"),
                   statusMeta(service, result.status));
        throw GoogleKeychainError(GoogleKeychainError::unhandledStatus, service, result.status);
    }
    co_return result.data;
}

Task<QString> GoogleKeychainHelper::readText(QString service) {
    const QByteArray data = co_await readData(service);
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder(data);
    if (decoder.hasError()) {
        Log::error(Cat::auth, kPrefix + QStringLiteral("Failed to decode password data as UTF-8"),
                   {{QStringLiteral("service"), service}});
        throw GoogleKeychainError(GoogleKeychainError::unexpectedPasswordData, service);
    }
    co_return text;
}

Task<void> GoogleKeychainHelper::remove(QString service) {
    TurnQueue::Ticket ticket(m_writes);
    co_await ticket.turn();
    co_await removeItem(std::move(service));
}

Task<void> GoogleKeychainHelper::saveData(QByteArray data, QString service) {
    TurnQueue::Ticket ticket(m_writes);
    co_await ticket.turn();
    co_await writeData(std::move(data), std::move(service));
}

Task<void> GoogleKeychainHelper::removeItem(QString service) {
    if (service.isEmpty()) {
        throw GoogleKeychainError(GoogleKeychainError::noService, service);
    }
    const KeychainResult result = co_await m_keychain.remove(service, kAccountName);
    Log::debug(Cat::auth, kPrefix + QStringLiteral("SecItemDelete"),
               statusMeta(service, result.status));
    if (result.status == kItemNotFound) {
        throw GoogleKeychainError(GoogleKeychainError::failedToDeletePasswordItemNotFound, service);
    }
    if (!result.ok()) {
        Log::error(Cat::auth, kPrefix + QStringLiteral("SecItemDelete failed"),
                   statusMeta(service, result.status));
        throw GoogleKeychainError(GoogleKeychainError::failedToDeletePassword, service);
    }
}

Task<void> GoogleKeychainHelper::writeData(QByteArray data, QString service) {
    if (service.isEmpty()) {
        throw GoogleKeychainError(GoogleKeychainError::noService, service);
    }
    if (data.isEmpty()) {
        // Saving nothing means "no session": remove what is stored.
        try {
            co_await removeItem(service);
        } catch (const GoogleKeychainError& error) {
            if (error.kind() != GoogleKeychainError::failedToDeletePasswordItemNotFound) {
                Log::warning(Cat::auth,
                             kPrefix + QStringLiteral("Pre-save delete failed (non-fatal)"),
                             {{QStringLiteral("service"), service},
                              {QStringLiteral("error"), error.userMessage()}});
            }
        }
        co_return;
    }
    // Add first and update on a duplicate: the previous session stays in place until the new
    // one has replaced it, so a failing save never leaves the user with no session at all.
    const KeychainResult added = co_await m_keychain.add(service, kAccountName, data);
    auto meta = statusMeta(service, added.status);
    meta.insert(QStringLiteral("dataSize"),
                QString::number(data.size()) + QStringLiteral(" bytes"));
    Log::debug(Cat::auth, kPrefix + QStringLiteral("SecItemAdd"), meta);
    if (added.ok()) {
        Log::info(Cat::auth, kPrefix + QStringLiteral("Item saved successfully"),
                  {{QStringLiteral("service"), service}});
        co_return;
    }
    if (added.status != kDuplicateItem) {
        Log::error(Cat::auth, kPrefix + QStringLiteral("SecItemAdd failed"),
                   statusMeta(service, added.status));
        throw GoogleKeychainError(GoogleKeychainError::failedToSetPassword, service);
    }
    Log::warning(Cat::auth, kPrefix + QStringLiteral("Duplicate item, updating instead"),
                 {{QStringLiteral("service"), service}});
    const KeychainResult updated = co_await m_keychain.update(service, kAccountName, data);
    if (!updated.ok()) {
        Log::error(Cat::auth, kPrefix + QStringLiteral("SecItemUpdate failed"),
                   statusMeta(service, updated.status));
        throw GoogleKeychainError(GoogleKeychainError::failedToSetPassword, service);
    }
    Log::info(Cat::auth, kPrefix + QStringLiteral("Item updated successfully"),
              {{QStringLiteral("service"), service}});
}

Task<void> GoogleKeychainHelper::saveText(QString text, QString service) {
    co_await saveData(text.toUtf8(), service);
}

GoogleKeychainTokenStore::GoogleKeychainTokenStore(std::shared_ptr<GoogleKeychainHelper> helper,
                                                   QString itemName)
    : m_helper(std::move(helper)), m_itemName(std::move(itemName)) {}

// Each operation holds the helper in its own frame and reads no member once it has waited: the
// store may be gone by then.
Task<void> GoogleKeychainTokenStore::save(QByteArray session) {
    const std::shared_ptr<GoogleKeychainHelper> helper = m_helper;
    co_await helper->saveData(std::move(session), m_itemName);
}

Task<std::optional<QByteArray>> GoogleKeychainTokenStore::read() {
    const std::shared_ptr<GoogleKeychainHelper> helper = m_helper;
    std::optional<QByteArray> session;
    try {
        session = co_await helper->readData(m_itemName);
    } catch (const GoogleKeychainError& error) {
        if (error.kind() != GoogleKeychainError::passwordNotFound) {
            throw;
        }
    }
    co_return session;
}

Task<void> GoogleKeychainTokenStore::remove() {
    const std::shared_ptr<GoogleKeychainHelper> helper = m_helper;
    try {
        co_await helper->remove(m_itemName);
    } catch (const GoogleKeychainError& error) {
        if (error.kind() != GoogleKeychainError::failedToDeletePasswordItemNotFound) {
            throw;
        }
    }
}

} // namespace penwick
