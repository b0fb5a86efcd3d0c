#pragma once

#include "platform/crypto/SecureBytes.h"

#include <QByteArray>
#include <QByteArrayView>

namespace penwick {

class RandomSource;

// How an organization key travels outside the keychain: sealed (see SealedBlob.h) under a key
// derived from the account password (backups), an administrator's passphrase (key requests) or
// an invitation's secret token. The derived keys are never stored.
//
// Synchronous and slow by design (600,000 PBKDF2 rounds take about a third of a second): the
// encryption service runs them on its crypto worker, never on the main thread. Passwords and
// secrets arrive as their UTF-8 bytes. Every buffer that held a derived key, a copied salt or an
// unwrapped key is zeroed before it is released; log lines carry counts and sizes only. Failures
// are EncryptionError.
namespace keywrapping {

inline constexpr quint32 kWrapIterations = 600000;
inline constexpr qint64 kMaxUnwrapIterations = 2000000;
inline constexpr qsizetype kSaltSize = 16;
inline constexpr qsizetype kKeySize = 32;
// HKDF salt of the invitation key; the producers of invitations use the same label.
inline constexpr QByteArrayView kInviteKeySalt = "org.qxyl.fadremu.joinkey";

// PBKDF2-HMAC-SHA256 to 32 bytes. Throws keyDerivationFailed.
SecureBytes deriveKeyPBKDF2(QByteArrayView password, QByteArrayView salt, quint32 iterations);

struct PasswordWrap {
    QByteArray wrappedKey; // sealed blob of the 32 key bytes, 65 bytes
    QByteArray salt;       // 16 fresh random bytes
};

// Seals the 32-byte `orgKey` under a key derived from `password` with a fresh salt and
// kWrapIterations. Throws keyDerivationFailed (empty password, no random salt) or
// encryptionFailed.
PasswordWrap wrapKeyWithPassword(QByteArrayView orgKey, QByteArrayView password, qint64 keyVersion,
                                 RandomSource& random);

// Opens a password-wrapped key: refuses an empty password and then an iteration count outside
// 1 to kMaxUnwrapIterations (keyDerivationFailed) before deriving anything; a wrong password or an
// altered blob is decryptionFailed, and so is a plaintext that is not 32 bytes.
SecureBytes unwrapKeyWithPassword(QByteArrayView wrappedKey, QByteArrayView salt,
                                  QByteArrayView password, qint64 iterations);

// The key an invitation's organization key is sealed under: HKDF-SHA256 of the secret with the
// fixed salt above, no info, 32 bytes. Throws keyDerivationFailed.
SecureBytes deriveInviteKey(QByteArrayView secret);

// Opens an invitation's sealed key with its secret token. Errors as for the password form.
SecureBytes unwrapKeyFromInvite(QByteArrayView wrappedKey, QByteArrayView secret);

} // namespace keywrapping
} // namespace penwick
