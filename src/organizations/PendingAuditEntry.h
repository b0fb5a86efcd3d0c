#pragma once

#include "platform/cloud/DocumentFields.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace penwick {

// One audit-log entry, as sent to the organization's log and as kept in the retry queue.
struct PendingAuditEntry {
    QUuid id;
    QString orgId;
    QString action;
    QString actorId;
    std::optional<QString> targetId;
    std::optional<QString> targetType;
    QMap<QString, QString> metadata;
    QDateTime clientTimestamp;
    qint64 retryCount = 0;

    // The fields of its audit document, without the server timestamp the gateway adds: "action",
    // "actorId", "clientTimestamp" (a date), "metadata" (a map of strings) and the target fields
    // when present. The id, the organization (part of the path) and the retry count stay here.
    DocumentFields firestoreData() const;

    // The queue file's form: "id" (upper-case UUID text), "orgId", "action", "actorId",
    // "targetId" and "targetType" (only when present), "metadata" (strings),
    // "clientTimestamp" (seconds since 2001-01-01 00:00:00 UTC, with fraction) and
    // "retryCount".
    QJsonObject toJson() const;
    // Every key but the two target keys is required, each of its own JSON type; anything else
    // gives none.
    static std::optional<PendingAuditEntry> fromJson(const QJsonObject& object);

    // The whole queue as one compact JSON array, and back. Decoding is all or nothing: an
    // array with one malformed entry gives none.
    static QByteArray encodeQueue(const QList<PendingAuditEntry>& entries);
    static std::optional<QList<PendingAuditEntry>> decodeQueue(const QByteArray& json);

    friend bool operator==(const PendingAuditEntry&, const PendingAuditEntry&) = default;
};

} // namespace penwick
