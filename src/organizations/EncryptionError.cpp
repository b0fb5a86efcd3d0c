#include "organizations/EncryptionError.h"

namespace penwick {

EncryptionError::EncryptionError(Kind kind, QString description)
    : Error(QStringLiteral("penwick.encryption"), kind, std::move(description)) {}

EncryptionError EncryptionError::makeEncryptionFailed(const QString& message) {
    return EncryptionError(encryptionFailed, QStringLiteral("Encryption failed: ") + message);
}

EncryptionError EncryptionError::makeDecryptionFailed(const QString& message) {
    return EncryptionError(decryptionFailed, QStringLiteral("Decryption failed: ") + message);
}

EncryptionError EncryptionError::makeUnsupportedBlobVersion(quint8 version) {
    return EncryptionError(unsupportedBlobVersion,
                           QStringLiteral("Unsupported encryption blob version: ") +
                               QString::number(version));
}

EncryptionError EncryptionError::makeKeyVersionMismatch(qint64 expected, qint64 actual) {
    return EncryptionError(keyVersionMismatch,
                           QStringLiteral("Key version mismatch: expected %1, blob contains %2")
                               .arg(QString::number(expected), QString::number(actual)));
}

EncryptionError EncryptionError::makeKeyRotationChainBroken(const QString& orgId) {
    return EncryptionError(keyRotationChainBroken,
                           QStringLiteral("Key rotation chain is broken for org ") + orgId +
                               QStringLiteral(" — a step is missing its wrapped key"));
}

EncryptionError EncryptionError::makeKeyNotFound() {
    return EncryptionError(keyNotFound, QStringLiteral("Encryption key not found"));
}

EncryptionError EncryptionError::makeInvalidBlobFormat() {
    return EncryptionError(invalidBlobFormat, QStringLiteral("Invalid encrypted data format"));
}

EncryptionError EncryptionError::makeKeyDerivationFailed() {
    return EncryptionError(keyDerivationFailed, QStringLiteral("Key derivation failed"));
}

} // namespace penwick
