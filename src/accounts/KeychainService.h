#pragma once

#include "accounts/TurnQueue.h"
#include "foundation/Error.h"
#include "foundation/Task.h"
#include "platform/keychain/Keychain.h"

namespace penwick {

class KeychainError : public Error {
public:
    enum Kind { unexpectedStatus = 1, itemNotFound, duplicateItem, dataConversionFailed };
    static KeychainError makeUnexpectedStatus(int status);
    static KeychainError makeItemNotFound();
    static KeychainError makeDuplicateItem();
    static KeychainError makeDataConversionFailed();
    Kind kind() const { return m_kind; }
    int status() const { return m_status; }

private:
    KeychainError(Kind kind, int status, QString description);
    Kind m_kind;
    int m_status = 0;
};

class KeychainServiceProtocol {
public:
    virtual ~KeychainServiceProtocol() = default;
    virtual Task<void> save(QByteArray data, QString service, QString account) = 0;
    virtual Task<QByteArray> load(QString service, QString account) = 0;
    virtual Task<void> remove(QString service, QString account) = 0;
};

// Secrets of the app (organization keys, sign-in sessions) as generic items addressed by service
// and account, over the keychain seam. Logs names and sizes, never the stored bytes.
//
// Operations run one at a time, in the order they were asked for, each to its end: the secret
// store's calls are round trips that finish in any order, and a save that overlapped a removal
// of the same item could otherwise lose the saved key.
class KeychainService final : public KeychainServiceProtocol {
public:
    explicit KeychainService(Keychain& keychain);

    Task<void> save(QByteArray data, QString service, QString account) override;
    Task<QByteArray> load(QString service, QString account) override;
    Task<void> remove(QString service, QString account) override;

    static QString statusName(int status) { return keychainstatus::name(status); }
    Keychain& keychain() const { return m_keychain; }

private:
    Keychain& m_keychain;
    TurnQueue m_turns;
};

} // namespace penwick
