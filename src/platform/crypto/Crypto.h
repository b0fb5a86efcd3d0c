#pragma once

#include "foundation/Error.h"
#include "platform/crypto/SecureBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace penwick {

// A failure of a cryptographic primitive. Its message is the library's description, in the
// words a user-facing error may pass on ("authentication failed"); it never holds input bytes.
class CryptoError : public Error {
public:
    explicit CryptoError(QString message);
};

// The primitives of the system's cryptography, over OpenSSL 3 (default provider). Pure functions:
// no state, safe from any thread. Secrets come back in SecureBytes.
namespace crypto {

inline constexpr qsizetype kAes256KeySize = 32;
inline constexpr qsizetype kGcmNonceSize = 12;
inline constexpr qsizetype kGcmTagSize = 16;
inline constexpr qsizetype kSha256Size = 32;

QByteArray sha256(QByteArrayView data);

// PBKDF2 with HMAC-SHA256 (RFC 8018). Throws CryptoError when `iterations` is 0 or the library
// refuses.
SecureBytes pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, quint32 iterations,
                             qsizetype length);

// HKDF with SHA-256 (RFC 5869), extract then expand. Throws CryptoError.
SecureBytes hkdfSha256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info,
                       qsizetype length);

// AES-256-GCM with a 12-byte nonce, no associated data and a 16-byte tag. Seal returns the
// ciphertext followed by the tag. A key that is not 32 bytes or a nonce that is not 12 bytes is
// refused with CryptoError before the library sees it.
QByteArray aes256GcmSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext);
// Returns the plaintext only when the tag verifies; otherwise throws CryptoError and nothing of
// the plaintext leaves.
SecureBytes aes256GcmOpen(QByteArrayView key, QByteArrayView nonce,
                          QByteArrayView ciphertextAndTag);

// The UTF-8 bytes of `text`, byte for byte (no normalisation), written straight into a secure
// buffer. Throws CryptoError when the text holds an unpaired surrogate, which has no UTF-8 form.
SecureBytes utf8Of(QStringView text);

// Whether two byte strings are equal, in time that depends on their lengths only.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b);

} // namespace crypto
} // namespace penwick
