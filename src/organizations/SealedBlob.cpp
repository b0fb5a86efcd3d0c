#include "organizations/SealedBlob.h"

#include "organizations/EncryptionError.h"
#include "platform/crypto/Crypto.h"
#include "platform/crypto/RandomSource.h"

#include <QtEndian>

namespace penwick::sealedblob {

QByteArray seal(QByteArrayView plaintext, QByteArrayView key, qint64 keyVersion,
                RandomSource& random) {
    if (keyVersion < 0 || keyVersion > qint64(0xFFFFFFFFu)) {
        throw EncryptionError::makeEncryptionFailed(
            QStringLiteral("Key version %1 does not fit the blob").arg(keyVersion));
    }
    unsigned char nonce[crypto::kGcmNonceSize];
    if (random.fill(nonce, crypto::kGcmNonceSize) != 0) {
        throw EncryptionError::makeEncryptionFailed(
            QStringLiteral("Failed to generate a random nonce"));
    }
    QByteArray sealed;
    try {
        sealed =
            crypto::aes256GcmSeal(key, QByteArrayView(nonce, crypto::kGcmNonceSize), plaintext);
    } catch (const EncryptionError&) {
        throw;
    } catch (const Error& error) {
        throw EncryptionError::makeEncryptionFailed(error.userMessage());
    }
    QByteArray blob;
    blob.reserve(kHeaderSize + crypto::kGcmNonceSize + sealed.size());
    blob.append(char(kFormatVersion));
    char version[4];
    qToBigEndian(quint32(keyVersion), version);
    blob.append(version, 4);
    blob.append(reinterpret_cast<const char*>(nonce), crypto::kGcmNonceSize);
    blob.append(sealed);
    return blob;
}

SecureBytes open(QByteArrayView blob, QByteArrayView key,
                 std::optional<qint64> expectedKeyVersion) {
    if (blob.size() < kMinimumSize) {
        throw EncryptionError::makeInvalidBlobFormat();
    }
    const auto format = quint8(blob[0]);
    if (format != kFormatVersion) {
        throw EncryptionError::makeUnsupportedBlobVersion(format);
    }
    const quint32 keyVersion = qFromBigEndian<quint32>(blob.data() + 1);
    if (expectedKeyVersion && *expectedKeyVersion != qint64(keyVersion)) {
        throw EncryptionError::makeKeyVersionMismatch(*expectedKeyVersion, keyVersion);
    }
    const QByteArrayView box = blob.sliced(kHeaderSize);
    try {
        return crypto::aes256GcmOpen(key, box.first(crypto::kGcmNonceSize),
                                     box.sliced(crypto::kGcmNonceSize));
    } catch (const Error& error) {
        throw EncryptionError::makeDecryptionFailed(error.userMessage());
    }
}

} // namespace penwick::sealedblob
