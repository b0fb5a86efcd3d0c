#include "platform/keychain/InMemoryKeychain.h"

namespace penwick {

using namespace keychainstatus;

std::optional<int> InMemoryKeychain::takeFailure(Op op) {
    const auto it = m_failures.find(op);
    if (it == m_failures.end()) {
        return std::nullopt;
    }
    const int status = it->second;
    m_failures.erase(it);
    return status;
}

Task<KeychainReadResult> InMemoryKeychain::read(QString service, QString account) {
    m_calls << QStringLiteral("read %1/%2").arg(service, account);
    KeychainReadResult result;
    if (auto failure = takeFailure(Op::Read)) {
        result.status = *failure;
        co_return result;
    }
    const auto it = m_items.find({service, account});
    if (it == m_items.end()) {
        result.status = kItemNotFound;
    } else {
        result.data = it->second;
    }
    co_return result;
}

Task<KeychainResult> InMemoryKeychain::add(QString service, QString account, QByteArray data) {
    m_calls << QStringLiteral("add %1/%2").arg(service, account);
    if (auto failure = takeFailure(Op::Add)) {
        co_return KeychainResult{*failure, {}};
    }
    if (m_items.count({service, account})) {
        co_return KeychainResult{kDuplicateItem, {}};
    }
    m_items[{service, account}] = data;
    co_return KeychainResult{};
}

Task<KeychainResult> InMemoryKeychain::update(QString service, QString account, QByteArray data) {
    m_calls << QStringLiteral("update %1/%2").arg(service, account);
    if (auto failure = takeFailure(Op::Update)) {
        co_return KeychainResult{*failure, {}};
    }
    const auto it = m_items.find({service, account});
    if (it == m_items.end()) {
        co_return KeychainResult{kItemNotFound, {}};
    }
    it->second = data;
    co_return KeychainResult{};
}

Task<KeychainResult> InMemoryKeychain::remove(QString service, QString account) {
    m_calls << QStringLiteral("remove %1/%2").arg(service, account);
    if (auto failure = takeFailure(Op::Remove)) {
        co_return KeychainResult{*failure, {}};
    }
    if (m_items.erase({service, account}) == 0) {
        co_return KeychainResult{kItemNotFound, {}};
    }
    co_return KeychainResult{};
}

Task<KeychainResult> InMemoryKeychain::removeAll(QString service) {
    m_calls << QStringLiteral("removeAll %1").arg(service);
    if (auto failure = takeFailure(Op::Remove)) {
        co_return KeychainResult{*failure, {}};
    }
    std::erase_if(m_items, [&](const auto& item) {
        return keychainServiceWithin(item.first.first, service);
    });
    co_return KeychainResult{};
}

void InMemoryKeychain::failNext(Op op, int status) {
    m_failures[op] = status;
}

std::optional<QByteArray> InMemoryKeychain::item(const QString& service,
                                                 const QString& account) const {
    const auto it = m_items.find({service, account});
    return it == m_items.end() ? std::nullopt : std::optional(it->second);
}

void InMemoryKeychain::setItem(const QString& service, const QString& account,
                               const QByteArray& data) {
    m_items[{service, account}] = data;
}

} // namespace penwick
