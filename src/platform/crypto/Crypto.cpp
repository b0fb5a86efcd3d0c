#include "platform/crypto/Crypto.h"

#include <QStringEncoder>

#include "platform/crypto/OpenSslApi.h"

#include <climits>
#include <memory>

namespace penwick {

CryptoError::CryptoError(QString message)
    : Error(QStringLiteral("penwick.crypto"), 1, std::move(message)) {}

namespace crypto {

namespace {

// The library's description of its latest error, or `fallback` when it left none. The queue is
// cleared, so a later failure is not described by this one.
QString libraryError(const char* fallback) {
    const unsigned long code = openSsl().ERR_peek_last_error();
    QString text;
    if (code != 0) {
        const char* reason = openSsl().ERR_reason_error_string(code);
        if (reason) {
            text = QString::fromLatin1(reason);
        }
    }
    openSsl().ERR_clear_error();
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

[[noreturn]] void fail(const char* fallback) {
    throw CryptoError(libraryError(fallback));
}

const unsigned char* bytes(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

int intSize(QByteArrayView view, const char* what) {
    if (view.size() > INT_MAX) {
        throw CryptoError(QString::fromLatin1(what) + QStringLiteral(" is too large"));
    }
    return int(view.size());
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { openSsl().EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

CipherContext gcmContext(QByteArrayView key, QByteArrayView nonce, bool encrypt) {
    if (key.size() != kAes256KeySize) {
        throw CryptoError(QStringLiteral("invalid key size: %1 bytes (expected 32)")
                              .arg(QString::number(key.size())));
    }
    if (nonce.size() != kGcmNonceSize) {
        throw CryptoError(QStringLiteral("invalid nonce size: %1 bytes (expected 12)")
                              .arg(QString::number(nonce.size())));
    }
    CipherContext context(openSsl().EVP_CIPHER_CTX_new());
    if (!context) {
        fail("cipher context allocation failed");
    }
    const auto init = encrypt ? openSsl().EVP_EncryptInit_ex : openSsl().EVP_DecryptInit_ex;
    if (init(context.get(), openSsl().EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        openSsl().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(kGcmNonceSize),
                                      nullptr) != 1 ||
        init(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1) {
        fail("cipher initialisation failed");
    }
    return context;
}

} // namespace

QByteArray sha256(QByteArrayView data) {
    QByteArray digest(kSha256Size, Qt::Uninitialized);
    unsigned int length = 0;
    if (openSsl().EVP_Digest(data.data(), std::size_t(data.size()),
                             reinterpret_cast<unsigned char*>(digest.data()), &length,
                             openSsl().EVP_sha256(), nullptr) != 1 ||
        length != unsigned(kSha256Size)) {
        fail("digest failed");
    }
    return digest;
}

SecureBytes pbkdf2HmacSha256(QByteArrayView password, QByteArrayView salt, quint32 iterations,
                             qsizetype length) {
    if (iterations == 0 || iterations > quint32(INT_MAX)) {
        throw CryptoError(QStringLiteral("iteration count out of range"));
    }
    if (length <= 0 || length > INT_MAX) {
        throw CryptoError(QStringLiteral("output length out of range"));
    }
    SecureBytes out(length);
    if (openSsl().PKCS5_PBKDF2_HMAC(password.data(), intSize(password, "password"), bytes(salt),
                                    intSize(salt, "salt"), int(iterations), openSsl().EVP_sha256(),
                                    int(length), out.data()) != 1) {
        fail("PBKDF2 derivation failed");
    }
    return out;
}

SecureBytes hkdfSha256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info,
                       qsizetype length) {
    if (length <= 0 || length > 255 * kSha256Size) {
        throw CryptoError(QStringLiteral("output length out of range"));
    }
    if (inputKey.isEmpty()) {
        throw CryptoError(QStringLiteral("no input key material"));
    }
    EVP_KDF* kdf = openSsl().EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf) {
        fail("HKDF is not available");
    }
    EVP_KDF_CTX* context = openSsl().EVP_KDF_CTX_new(kdf);
    openSsl().EVP_KDF_free(kdf);
    if (!context) {
        fail("HKDF context allocation failed");
    }
    char digest[] = "SHA256";
    // The library takes non-const pointers but only reads through them.
    OSSL_PARAM params[5];
    int n = 0;
    params[n++] = openSsl().OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = openSsl().OSSL_PARAM_construct_octet_string(
        OSSL_KDF_PARAM_KEY, const_cast<char*>(inputKey.data()), std::size_t(inputKey.size()));
    // An absent salt is the RFC's default, a string of zeros, which is what an empty one means.
    if (!salt.isEmpty()) {
        params[n++] = openSsl().OSSL_PARAM_construct_octet_string(
            OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), std::size_t(salt.size()));
    }
    if (!info.isEmpty()) {
        params[n++] = openSsl().OSSL_PARAM_construct_octet_string(
            OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), std::size_t(info.size()));
    }
    params[n] = openSsl().OSSL_PARAM_construct_end();
    SecureBytes out(length);
    const int ok = openSsl().EVP_KDF_derive(context, out.data(), std::size_t(length), params);
    openSsl().EVP_KDF_CTX_free(context);
    if (ok != 1) {
        fail("HKDF derivation failed");
    }
    return out;
}

QByteArray aes256GcmSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext) {
    const int plainSize = intSize(plaintext, "plaintext");
    if (plainSize > INT_MAX - int(kGcmTagSize)) {
        throw CryptoError(QStringLiteral("plaintext is too large"));
    }
    const CipherContext context = gcmContext(key, nonce, true);
    QByteArray out(plainSize + kGcmTagSize, Qt::Uninitialized);
    auto* cursor = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    if (plainSize > 0 && openSsl().EVP_EncryptUpdate(context.get(), cursor, &written,
                                                     bytes(plaintext), plainSize) != 1) {
        fail("encryption failed");
    }
    int tail = 0;
    if (openSsl().EVP_EncryptFinal_ex(context.get(), cursor + written, &tail) != 1 ||
        written + tail != plainSize) {
        fail("encryption failed");
    }
    if (openSsl().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(kGcmTagSize),
                                      cursor + plainSize) != 1) {
        fail("tag computation failed");
    }
    return out;
}

SecureBytes aes256GcmOpen(QByteArrayView key, QByteArrayView nonce,
                          QByteArrayView ciphertextAndTag) {
    if (ciphertextAndTag.size() < kGcmTagSize) {
        throw CryptoError(QStringLiteral("sealed data is shorter than its tag"));
    }
    const QByteArrayView ciphertext = ciphertextAndTag.first(ciphertextAndTag.size() - kGcmTagSize);
    const QByteArrayView tag = ciphertextAndTag.last(kGcmTagSize);
    const int cipherSize = intSize(ciphertext, "ciphertext");
    const CipherContext context = gcmContext(key, nonce, false);
    SecureBytes plain(cipherSize);
    int written = 0;
    if (cipherSize > 0 && openSsl().EVP_DecryptUpdate(context.get(), plain.data(), &written,
                                                      bytes(ciphertext), cipherSize) != 1) {
        fail("decryption failed");
    }
    // The library only reads the expected tag through this pointer.
    if (openSsl().EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(kGcmTagSize),
                                      const_cast<char*>(tag.data())) != 1) {
        fail("decryption failed");
    }
    int tail = 0;
    unsigned char scratch[16];
    if (openSsl().EVP_DecryptFinal_ex(
            context.get(), cipherSize > 0 ? plain.data() + written : scratch, &tail) != 1) {
        plain.clear();
        // The library leaves no description of a tag that does not verify.
        fail("authentication failed");
    }
    return plain;
}

SecureBytes utf8Of(QStringView text) {
    if (text.isEmpty()) {
        return {};
    }
    // Three bytes per UTF-16 unit is the most UTF-8 can take for it.
    SecureBytes buffer(text.size() * 3);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char* end = encoder.appendToBuffer(reinterpret_cast<char*>(buffer.data()), text);
    if (encoder.hasError()) {
        throw CryptoError(QStringLiteral("the text cannot be encoded as UTF-8"));
    }
    const qsizetype size = end - reinterpret_cast<char*>(buffer.data());
    return SecureBytes::copyOf(buffer.view().first(size));
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() &&
           (a.isEmpty() || openSsl().CRYPTO_memcmp(a.data(), b.data(), std::size_t(a.size())) == 0);
}

} // namespace crypto
} // namespace penwick
