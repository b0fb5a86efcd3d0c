#pragma once

#include "platform/keychain/Keychain.h"

namespace penwick {

// The keychain on the desktop's Secret Service (GNOME Keyring, KWallet) through qtkeychain.
// The plaintext fallback stays off: without a secret store every call fails with kNotAvailable
// rather than writing secrets to a file. Calls are D-Bus round trips awaited on the event loop.
class SecretServiceKeychain final : public Keychain {
public:
    Task<KeychainReadResult> read(QString service, QString account) override;
    Task<KeychainResult> add(QString service, QString account, QByteArray data) override;
    Task<KeychainResult> update(QString service, QString account, QByteArray data) override;
    // An item of a locked keyring stays and fails with kInteractionNotAllowed, not kItemNotFound.
    Task<KeychainResult> remove(QString service, QString account) override;
    // Over the Secret Service's D-Bus interface: every unlocked item whose "server" attribute
    // (qtkeychain's name for the service) is within `service` is deleted. Matching items in a
    // locked collection are left, and the result says so.
    Task<KeychainResult> removeAll(QString service) override;

private:
    Task<KeychainResult> write(QString service, QString account, QByteArray data);
    // Whether the item sits in a locked collection, where qtkeychain reads it as missing.
    static Task<bool> isLocked(QString service, QString account);
};

} // namespace penwick
