#include "organizations/PendingAuditEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace penwick {

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC, the reference date of the file's
// timestamps.
constexpr qint64 kReferenceDateOffsetSecs = 978307200;

double secondsSinceReferenceDate(const QDateTime& when) {
    return double(when.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceDateOffsetSecs);
}

std::optional<QDateTime> fromSecondsSinceReferenceDate(double seconds) {
    const double msecs = std::round((seconds + double(kReferenceDateOffsetSecs)) * 1000.0);
    // QDateTime's own range is far wider than any date an entry could carry.
    if (!std::isfinite(msecs) || std::fabs(msecs) > 1e17) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC);
}

std::optional<QString> stringAt(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

DocumentFields PendingAuditEntry::firestoreData() const {
    DocumentFields details;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        details.insert(it.key(), it.value());
    }
    DocumentFields data{
        {QStringLiteral("action"), action},
        {QStringLiteral("actorId"), actorId},
        {QStringLiteral("clientTimestamp"), fields::timestamp(clientTimestamp)},
        {QStringLiteral("metadata"), fields::map(details)},
    };
    if (targetId) {
        data.insert(QStringLiteral("targetId"), *targetId);
    }
    if (targetType) {
        data.insert(QStringLiteral("targetType"), *targetType);
    }
    return data;
}

QJsonObject PendingAuditEntry::toJson() const {
    QJsonObject details;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        details.insert(it.key(), it.value());
    }
    QJsonObject object{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("orgId"), orgId},
        {QStringLiteral("action"), action},
        {QStringLiteral("actorId"), actorId},
        {QStringLiteral("metadata"), details},
        {QStringLiteral("clientTimestamp"), secondsSinceReferenceDate(clientTimestamp)},
        {QStringLiteral("retryCount"), retryCount},
    };
    if (targetId) {
        object.insert(QStringLiteral("targetId"), *targetId);
    }
    if (targetType) {
        object.insert(QStringLiteral("targetType"), *targetType);
    }
    return object;
}

std::optional<PendingAuditEntry> PendingAuditEntry::fromJson(const QJsonObject& object) {
    PendingAuditEntry entry;
    const auto idText = stringAt(object, QStringLiteral("id"));
    const auto orgId = stringAt(object, QStringLiteral("orgId"));
    const auto action = stringAt(object, QStringLiteral("action"));
    const auto actorId = stringAt(object, QStringLiteral("actorId"));
    const QJsonValue details = object.value(QStringLiteral("metadata"));
    const QJsonValue timestamp = object.value(QStringLiteral("clientTimestamp"));
    const QJsonValue retries = object.value(QStringLiteral("retryCount"));
    if (!idText || !orgId || !action || !actorId || !details.isObject() || !timestamp.isDouble() ||
        !retries.isDouble()) {
        return std::nullopt;
    }
    entry.id = QUuid::fromString(*idText);
    if (entry.id.isNull()) {
        return std::nullopt;
    }
    const double count = retries.toDouble();
    if (count != std::floor(count) || count < 0 || count > 1e9) {
        return std::nullopt;
    }
    entry.retryCount = qint64(count);
    const auto when = fromSecondsSinceReferenceDate(timestamp.toDouble());
    if (!when) {
        return std::nullopt;
    }
    entry.clientTimestamp = *when;
    const QJsonObject detailObject = details.toObject();
    for (auto it = detailObject.begin(); it != detailObject.end(); ++it) {
        if (!it.value().isString()) {
            return std::nullopt;
        }
        entry.metadata.insert(it.key(), it.value().toString());
    }
    for (const auto& [key, slot] : {std::pair{QStringLiteral("targetId"), &entry.targetId},
                                    std::pair{QStringLiteral("targetType"), &entry.targetType}}) {
        if (!object.contains(key) || object.value(key).isNull()) {
            continue;
        }
        const auto text = stringAt(object, key);
        if (!text) {
            return std::nullopt;
        }
        *slot = *text;
    }
    entry.orgId = *orgId;
    entry.action = *action;
    entry.actorId = *actorId;
    return entry;
}

QByteArray PendingAuditEntry::encodeQueue(const QList<PendingAuditEntry>& entries) {
    QJsonArray array;
    for (const PendingAuditEntry& entry : entries) {
        array.append(entry.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<PendingAuditEntry>> PendingAuditEntry::decodeQueue(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    QList<PendingAuditEntry> entries;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject()) {
            return std::nullopt;
        }
        auto entry = fromJson(value.toObject());
        if (!entry) {
            return std::nullopt;
        }
        entries.append(std::move(*entry));
    }
    return entries;
}

} // namespace penwick
