#include "organizations/KeyWrapping.h"

#include "logging/Log.h"
#include "organizations/EncryptionError.h"
#include "organizations/SealedBlob.h"
#include "platform/crypto/Crypto.h"
#include "platform/crypto/RandomSource.h"

namespace penwick::keywrapping {

namespace {

constexpr auto kCategory = Log::Category::encryption;

// A plaintext that should be a key: its size is checked, and a wrong one is refused without
// handing its bytes on (they are zeroed when `plain` goes).
SecureBytes requireKeySize(SecureBytes plain, const QString& logLine, const QString& what) {
    if (plain.size() == kKeySize) {
        return plain;
    }
    const QString actual = QString::number(plain.size());
    Log::error(
        kCategory, logLine,
        {{QStringLiteral("actual"), actual}, {QStringLiteral("expected"), QStringLiteral("32")}});
    throw EncryptionError::makeDecryptionFailed(what + QStringLiteral(" has invalid size: ") +
                                                actual + QStringLiteral(" bytes (expected 32)"));
}

} // namespace

SecureBytes deriveKeyPBKDF2(QByteArrayView password, QByteArrayView salt, quint32 iterations) {
    // A private copy, zeroed on every path like the output.
    const SecureBytes saltCopy = SecureBytes::copyOf(salt);
    try {
        return crypto::pbkdf2HmacSha256(password, saltCopy.view(), iterations, kKeySize);
    } catch (const CryptoError&) {
        Log::error(kCategory, QStringLiteral("PBKDF2 key derivation failed"),
                   {{QStringLiteral("status"), QStringLiteral("0")}});
        throw EncryptionError::makeKeyDerivationFailed();
    }
}

PasswordWrap wrapKeyWithPassword(QByteArrayView orgKey, QByteArrayView password, qint64 keyVersion,
                                 RandomSource& random) {
    if (password.isEmpty()) {
        Log::error(kCategory, QStringLiteral("Cannot wrap key with empty password"));
        throw EncryptionError::makeKeyDerivationFailed();
    }
    if (orgKey.size() != kKeySize) {
        throw EncryptionError::makeEncryptionFailed(
            QStringLiteral("Organization key has invalid size: %1 bytes (expected 32)")
                .arg(orgKey.size()));
    }
    SecureBytes salt(kSaltSize);
    if (const int status = random.fill(salt.data(), kSaltSize); status != 0) {
        Log::error(kCategory, QStringLiteral("Failed to generate random salt"),
                   {{QStringLiteral("status"), QString::number(status)}});
        throw EncryptionError::makeKeyDerivationFailed();
    }
    const SecureBytes derived = deriveKeyPBKDF2(password, salt.view(), kWrapIterations);
    PasswordWrap wrap;
    wrap.wrappedKey = sealedblob::seal(orgKey, derived.view(), keyVersion, random);
    wrap.salt = salt.toByteArray();
    Log::info(kCategory, QStringLiteral("Org key wrapped with password backup"),
              {{QStringLiteral("keyVersion"), QString::number(keyVersion)},
               {QStringLiteral("saltLength"), QString::number(kSaltSize)},
               {QStringLiteral("iterations"), QString::number(kWrapIterations)}});
    return wrap;
}

SecureBytes unwrapKeyWithPassword(QByteArrayView wrappedKey, QByteArrayView salt,
                                  QByteArrayView password, qint64 iterations) {
    if (password.isEmpty()) {
        Log::error(kCategory, QStringLiteral("Cannot unwrap key with empty password"));
        throw EncryptionError::makeKeyDerivationFailed();
    }
    if (iterations < 1 || iterations > kMaxUnwrapIterations) {
        Log::error(kCategory, QStringLiteral("PBKDF2 iterations out of valid range"),
                   {{QStringLiteral("iterations"), QString::number(iterations)},
                    {QStringLiteral("maxAllowed"), QString::number(kMaxUnwrapIterations)}});
        throw EncryptionError::makeKeyDerivationFailed();
    }
    const SecureBytes derived = deriveKeyPBKDF2(password, salt, quint32(iterations));
    SecureBytes key =
        requireKeySize(sealedblob::open(wrappedKey, derived.view()),
                       QStringLiteral("Unwrapped key from password backup has invalid size"),
                       QStringLiteral("Unwrapped key"));
    Log::info(kCategory, QStringLiteral("Org key unwrapped from password backup"));
    return key;
}

SecureBytes deriveInviteKey(QByteArrayView secret) {
    try {
        return crypto::hkdfSha256(secret, kInviteKeySalt, {}, kKeySize);
    } catch (const CryptoError&) {
        throw EncryptionError::makeKeyDerivationFailed();
    }
}

SecureBytes unwrapKeyFromInvite(QByteArrayView wrappedKey, QByteArrayView secret) {
    const SecureBytes derived = deriveInviteKey(secret);
    return requireKeySize(sealedblob::open(wrappedKey, derived.view()),
                          QStringLiteral("Unwrapped org key from invite has invalid size"),
                          QStringLiteral("Unwrapped org key"));
}

} // namespace penwick::keywrapping
