#pragma once

#include "platform/keychain/Keychain.h"

#include <QList>

#include <map>
#include <optional>
#include <utility>

namespace penwick {

// A keychain held in memory, for tests and for runs where no secret store may be touched.
// Failures can be planted per operation to exercise callers' error paths.
class InMemoryKeychain final : public Keychain {
public:
    enum class Op { Read, Add, Update, Remove };

    Task<KeychainReadResult> read(QString service, QString account) override;
    Task<KeychainResult> add(QString service, QString account, QByteArray data) override;
    Task<KeychainResult> update(QString service, QString account, QByteArray data) override;
    Task<KeychainResult> remove(QString service, QString account) override;
    Task<KeychainResult> removeAll(QString service) override;

    // The next call of `op` fails with `status` (once).
    void failNext(Op op, int status);
    std::optional<QByteArray> item(const QString& service, const QString& account) const;
    void setItem(const QString& service, const QString& account, const QByteArray& data);
    std::size_t size() const { return m_items.size(); }
    // Calls in order, e.g. "add com.x/OAuth".
    const QList<QString>& calls() const { return m_calls; }

private:
    std::optional<int> takeFailure(Op op);

    std::map<std::pair<QString, QString>, QByteArray> m_items;
    std::map<Op, int> m_failures;
    QList<QString> m_calls;
};

} // namespace penwick
