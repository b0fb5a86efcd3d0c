#pragma once

#include "platform/crypto/SecureBytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace penwick {

class RandomSource;

// The one ciphertext format of organization keys, shared with the producers of invitations and
// fulfilled key requests outside this program, so it is kept byte for byte:
//
//   offset 0   1 byte    format version, 0x01
//   offset 1   4 bytes   key version, unsigned big-endian
//   offset 5   12 bytes  AES-256-GCM nonce, fresh for every blob
//   offset 17  n bytes   ciphertext of the n-byte plaintext
//   offset 17+n 16 bytes authentication tag
//
// No associated data is authenticated: the first five bytes are not covered by the tag, so
// opening never trusts the key version for anything but the optional comparison.
//
// Synchronous; the encryption service calls it on its crypto worker. Failures are
// EncryptionError.
namespace sealedblob {

inline constexpr quint8 kFormatVersion = 1;
inline constexpr qsizetype kHeaderSize = 5;
inline constexpr qsizetype kMinimumSize = 33; // header, nonce and tag around an empty plaintext

// Seals `plaintext` under the 32-byte `key`. A key version outside 0 to 4294967295, a key of
// another size or a random source that fails throws encryptionFailed.
QByteArray seal(QByteArrayView plaintext, QByteArrayView key, qint64 keyVersion,
                RandomSource& random);

// Opens a blob. Throws invalidBlobFormat (shorter than 33 bytes), unsupportedBlobVersion,
// keyVersionMismatch (only when `expectedKeyVersion` is given) or decryptionFailed (wrong key,
// altered bytes).
SecureBytes open(QByteArrayView blob, QByteArrayView key,
                 std::optional<qint64> expectedKeyVersion = std::nullopt);

} // namespace sealedblob
} // namespace penwick
