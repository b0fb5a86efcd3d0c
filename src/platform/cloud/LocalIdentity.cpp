#include "platform/cloud/LocalIdentity.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace penwick {

namespace {
const QString kIssuer = QStringLiteral("penwick-local");
const QString kPrefix = QStringLiteral("local.");
} // namespace

LocalIdentity LocalIdentity::fromSystemAccount() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        user = QStringLiteral("user");
    }
    LocalIdentity identity;
    identity.email = user + QStringLiteral("@localhost");
    identity.displayName = user;
    identity.subject = QString::fromLatin1(
        QCryptographicHash::hash(identity.email.toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(21));
    return identity;
}

QString LocalIdentity::toIdToken() const {
    const QJsonObject claims{{QStringLiteral("iss"), kIssuer},
                             {QStringLiteral("sub"), subject},
                             {QStringLiteral("email"), email},
                             {QStringLiteral("name"), displayName}};
    return kPrefix + QString::fromLatin1(QJsonDocument(claims)
                                             .toJson(QJsonDocument::Compact)
                                             .toBase64(QByteArray::Base64UrlEncoding |
                                                       QByteArray::OmitTrailingEquals));
}

std::optional<LocalIdentity> LocalIdentity::fromIdToken(const QString& token) {
    if (!token.startsWith(kPrefix)) {
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        token.mid(kPrefix.size()).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    const QJsonObject claims = QJsonDocument::fromJson(*decoded).object();
    if (claims.value(QStringLiteral("iss")).toString() != kIssuer) {
        return std::nullopt;
    }
    LocalIdentity identity;
    identity.subject = claims.value(QStringLiteral("sub")).toString();
    identity.email = claims.value(QStringLiteral("email")).toString();
    identity.displayName = claims.value(QStringLiteral("name")).toString();
    if (identity.subject.isEmpty() || identity.email.isEmpty()) {
        return std::nullopt;
    }
    return identity;
}

} // namespace penwick
