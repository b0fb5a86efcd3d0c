#pragma once

// What the producers outside this program write into the database: invitations carrying the
// organization key sealed under their token, and fulfilled key requests carrying it wrapped
// under a passphrase. Built from the bare primitives and the published layout, never from the
// code under test, so a test shows that what they write opens here.

#include "platform/cloud/DocumentFields.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/crypto/Crypto.h"

#include <QtEndian>

namespace penwick::test {

inline QByteArray producerBlob(const QByteArray& plaintext, const QByteArray& key,
                               quint32 keyVersion, const QByteArray& nonce) {
    QByteArray blob(1, '\x01');
    char version[4];
    qToBigEndian(keyVersion, version);
    blob.append(version, 4);
    blob.append(nonce);
    blob.append(crypto::aes256GcmSeal(key, nonce, plaintext));
    return blob;
}

inline QByteArray producerInviteKey(const QString& token) {
    return crypto::hkdfSha256(token.toUtf8(), "org.qxyl.fadremu.joinkey", {}, 32).toByteArray();
}

struct ProducedInvitation {
    QString orgId;
    QString inviteId;
    QString token;
    QString email;
    QString role = QStringLiteral("editor");
    QString invitedBy;
    QString status = QStringLiteral("pending");
    QDateTime expiresAt;

    DocumentFields fields(const QByteArray& orgKey) const {
        const QByteArray nonce = QByteArray::fromHex("0102030405060708090a0b0c");
        DocumentFields out{
            {QStringLiteral("status"), status},
            {QStringLiteral("tokenHash"),
             QString::fromLatin1(crypto::sha256(token.toUtf8()).toHex())},
            {QStringLiteral("email"), email},
            {QStringLiteral("role"), role},
            {QStringLiteral("encryptedOrgKey"),
             fields::bytes(producerBlob(orgKey, producerInviteKey(token), 1, nonce))},
        };
        if (!invitedBy.isEmpty()) {
            out.insert(QStringLiteral("invitedBy"), invitedBy);
        }
        if (expiresAt.isValid()) {
            out.insert(QStringLiteral("expiresAt"), fields::timestamp(expiresAt));
        }
        return out;
    }

    QString path() const {
        return QStringLiteral("tenants/%1/invitations/%2").arg(orgId, inviteId);
    }

    void write(LocalDocumentDatabase& db, const QByteArray& orgKey) const {
        db.commitWrites({DocumentWrite::set(path(), fields(orgKey))});
    }
};

// An administrator's fulfilment of a key request: the key wrapped under `passphrase` with a
// salt and iteration count of the producer's choosing.
inline void fulfilKeyRequest(LocalDocumentDatabase& db, const QString& orgId, const QString& userId,
                             const QByteArray& orgKey, const QString& passphrase,
                             qint64 iterations = 1000) {
    const QByteArray salt = QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    const QByteArray derived =
        crypto::pbkdf2HmacSha256(passphrase.toUtf8(), salt, quint32(iterations), 32).toByteArray();
    const QByteArray nonce = QByteArray::fromHex("0c0b0a090807060504030201");
    db.commitWrites({DocumentWrite::set(
        QStringLiteral("tenants/%1/keyRequests/%2").arg(orgId, userId),
        {{QStringLiteral("wrappedKey"), fields::bytes(producerBlob(orgKey, derived, 1, nonce))},
         {QStringLiteral("salt"), fields::bytes(salt)},
         {QStringLiteral("iterations"), iterations},
         {QStringLiteral("status"), QStringLiteral("fulfilled")},
         {QStringLiteral("attempts"), 0}},
        true)});
}

} // namespace penwick::test
