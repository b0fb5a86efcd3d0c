#pragma once

#include "foundation/Error.h"

#include <QtGlobal>

namespace penwick {

// The encryption service's own error: sealing, opening, key derivation and wrapping.
class EncryptionError : public Error {
public:
    enum Kind {
        encryptionFailed = 1,
        decryptionFailed,
        unsupportedBlobVersion,
        keyVersionMismatch,
        keyRotationChainBroken,
        keyNotFound,
        invalidBlobFormat,
        keyDerivationFailed,
    };

    static EncryptionError makeEncryptionFailed(const QString& message);
    static EncryptionError makeDecryptionFailed(const QString& message);
    static EncryptionError makeUnsupportedBlobVersion(quint8 version);
    static EncryptionError makeKeyVersionMismatch(qint64 expected, qint64 actual);
    static EncryptionError makeKeyRotationChainBroken(const QString& orgId);
    static EncryptionError makeKeyNotFound();
    static EncryptionError makeInvalidBlobFormat();
    static EncryptionError makeKeyDerivationFailed();

    Kind kind() const { return static_cast<Kind>(code()); }

private:
    EncryptionError(Kind kind, QString description);
};

} // namespace penwick
