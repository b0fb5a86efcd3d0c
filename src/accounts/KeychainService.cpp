#include "accounts/KeychainService.h"

#include "logging/Log.h"

namespace penwick {

using namespace keychainstatus;
using Cat = Log::Category;

KeychainError::KeychainError(Kind kind, int status, QString description)
    : Error(QStringLiteral("penwick.keychain"), kind, std::move(description)), m_kind(kind),
      m_status(status) {}

KeychainError KeychainError::makeUnexpectedStatus(int status) {
    return KeychainError(unexpectedStatus, status,
                         QStringLiteral("Keyring error: %1 (%2)")
                             .arg(QString::number(status), keychainstatus::name(status)));
}

KeychainError KeychainError::makeItemNotFound() {
    return KeychainError(itemNotFound, kItemNotFound, QStringLiteral("Keychain item not found"));
}

KeychainError KeychainError::makeDuplicateItem() {
    return KeychainError(duplicateItem, kDuplicateItem,
                         QStringLiteral("Keychain item already exists"));
}

KeychainError KeychainError::makeDataConversionFailed() {
    return KeychainError(dataConversionFailed, kDecodeFailed,
                         QStringLiteral("Failed to convert keychain data"));
}

KeychainService::KeychainService(Keychain& keychain) : m_keychain(keychain) {}

namespace {
Log::Metadata where(const QString& service, const QString& account) {
    return {{QStringLiteral("service"), service}, {QStringLiteral("account"), account}};
}
Log::Metadata withStatus(const QString& service, const QString& account, int status) {
    auto meta = where(service, account);
    meta.insert(QStringLiteral("status"), QString::number(status));
    meta.insert(QStringLiteral("description"), keychainstatus::name(status));
    return meta;
}
QString sizeText(qsizetype bytes) {
    return QString::number(bytes) + QStringLiteral(" bytes");
}
} // namespace

Task<void> KeychainService::save(QByteArray data, QString service, QString account) {
    TurnQueue::Ticket ticket(m_turns);
    co_await ticket.turn();
    auto meta = where(service, account);
    meta.insert(QStringLiteral("dataSize"), sizeText(data.size()));
    Log::debug(Cat::keychain, QStringLiteral("Saving item"), meta);
    const KeychainResult added = co_await m_keychain.add(service, account, data);
    Log::debug(Cat::keychain, QStringLiteral("SecItemAdd result"),
               withStatus(service, account, added.status));
    if (added.ok()) {
        Log::info(Cat::keychain, QStringLiteral("Item saved successfully"),
                  where(service, account));
        co_return;
    }
    if (added.status != kDuplicateItem) {
        Log::error(Cat::keychain, QStringLiteral("Failed to save item"),
                   withStatus(service, account, added.status));
        throw KeychainError::makeUnexpectedStatus(added.status);
    }
    Log::debug(Cat::keychain, QStringLiteral("Item exists, updating"), where(service, account));
    const KeychainResult updated = co_await m_keychain.update(service, account, data);
    Log::debug(Cat::keychain, QStringLiteral("SecItemUpdate result"),
               withStatus(service, account, updated.status));
    if (!updated.ok()) {
        Log::error(Cat::keychain, QStringLiteral("Failed to update item"),
                   withStatus(service, account, updated.status));
        throw KeychainError::makeUnexpectedStatus(updated.status);
    }
    Log::info(Cat::keychain, QStringLiteral("Item updated successfully"), where(service, account));
}

Task<QByteArray> KeychainService::load(QString service, QString account) {
    TurnQueue::Ticket ticket(m_turns);
    co_await ticket.turn();
    Log::debug(Cat::keychain, QStringLiteral("Loading item"), where(service, account));
    const KeychainReadResult result = co_await m_keychain.read(service, account);
    if (result.status == kItemNotFound) {
        Log::warning(Cat::keychain, QStringLiteral("Item not found"), where(service, account));
        throw KeychainError::makeItemNotFound();
    }
    if (result.status == kDecodeFailed) {
        auto meta = where(service, account);
        meta.insert(QStringLiteral("resultType"), QStringLiteral("nil"));
        Log::error(Cat::keychain, QStringLiteral("Data conversion failed — result is not Data"),
                   meta);
        throw KeychainError::makeDataConversionFailed();
    }
    if (!result.ok()) {
        Log::error(Cat::keychain, QStringLiteral("Failed to load item"),
                   withStatus(service, account, result.status));
        throw KeychainError::makeUnexpectedStatus(result.status);
    }
    auto meta = where(service, account);
    meta.insert(QStringLiteral("dataSize"), sizeText(result.data.size()));
    Log::debug(Cat::keychain, QStringLiteral("Item loaded successfully"), meta);
    co_return result.data;
}

Task<void> KeychainService::remove(QString service, QString account) {
    TurnQueue::Ticket ticket(m_turns);
    co_await ticket.turn();
    Log::debug(Cat::keychain, QStringLiteral("Deleting item"), where(service, account));
    const KeychainResult result = co_await m_keychain.remove(service, account);
    if (result.ok()) {
        Log::info(Cat::keychain, QStringLiteral("Item deleted successfully"),
                  where(service, account));
    } else if (result.status == kItemNotFound) {
        Log::debug(Cat::keychain, QStringLiteral("Item already absent (no-op delete)"),
                   where(service, account));
    } else {
        Log::error(Cat::keychain, QStringLiteral("Failed to delete item"),
                   withStatus(service, account, result.status));
        throw KeychainError::makeUnexpectedStatus(result.status);
    }
}

} // namespace penwick
