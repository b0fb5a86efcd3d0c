#include "editor/core/ReviewRecords.h"

#include <cmath>

namespace penwick {

namespace {

QJsonValue required(const QJsonObject& object, const char* key) {
    const auto it = object.constFind(QLatin1String(key));
    if (it == object.constEnd())
        throw ReviewRecordError(QStringLiteral("missing \"%1\"").arg(QLatin1String(key)));
    return *it;
}

QString readString(const QJsonObject& object, const char* key) {
    const QJsonValue value = required(object, key);
    if (!value.isString())
        throw ReviewRecordError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    return value.toString();
}

qint64 readInteger(const QJsonObject& object, const char* key) {
    const QJsonValue value = required(object, key);
    const double number = value.toDouble();
    // Past 2^53 a double no longer holds every integer, and a larger one has no qint64 at all.
    if (!value.isDouble() || std::floor(number) != number || std::abs(number) > 9.0e15)
        throw ReviewRecordError(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)));
    return qint64(number);
}

bool readBool(const QJsonObject& object, const char* key) {
    const QJsonValue value = required(object, key);
    if (!value.isBool())
        throw ReviewRecordError(QStringLiteral("\"%1\" is not a boolean").arg(QLatin1String(key)));
    return value.toBool();
}

QUuid readUuid(const QJsonObject& object, const char* key) {
    const QUuid id = QUuid::fromString(readString(object, key));
    if (id.isNull())
        throw ReviewRecordError(QStringLiteral("\"%1\" is not a UUID").arg(QLatin1String(key)));
    return id;
}

QString dateText(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime readDate(const QJsonObject& object, const char* key) {
    const QDateTime date = QDateTime::fromString(readString(object, key), Qt::ISODateWithMs);
    if (!date.isValid())
        throw ReviewRecordError(QStringLiteral("\"%1\" is not a date").arg(QLatin1String(key)));
    return date;
}

} // namespace

ReviewRecordError::ReviewRecordError(const QString& detail)
    : Error(QStringLiteral("ReviewRecord"), 1,
            QStringLiteral("The review data could not be read (%1).").arg(detail)) {}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

QString ChangeSet::typeName(ChangeType type) {
    switch (type) {
    case ChangeType::Delete:
        return QStringLiteral("delete");
    case ChangeType::Format:
        return QStringLiteral("format");
    case ChangeType::Insert:
        break;
    }
    return QStringLiteral("insert");
}

std::optional<ChangeSet::ChangeType> ChangeSet::typeFromName(const QString& name) {
    for (auto type : {ChangeType::Insert, ChangeType::Delete, ChangeType::Format}) {
        if (typeName(type) == name)
            return type;
    }
    return std::nullopt;
}

QJsonObject ChangeSet::toJson() const {
    QJsonObject object{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("type"), typeName(type)},
                       {QStringLiteral("location"), double(location)},
                       {QStringLiteral("length"), double(length)},
                       {QStringLiteral("timestamp"), dateText(timestamp)}};
    if (text)
        object.insert(QStringLiteral("text"), *text);
    return object;
}

ChangeSet ChangeSet::fromJson(const QJsonObject& object) {
    ChangeSet change;
    change.id = readUuid(object, "id");
    const QString type = readString(object, "type");
    const auto parsed = typeFromName(type);
    if (!parsed)
        throw ReviewRecordError(QStringLiteral("unknown change type \"%1\"").arg(type));
    change.type = *parsed;
    change.location = readInteger(object, "location");
    change.length = readInteger(object, "length");
    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!text.isUndefined() && !text.isNull()) {
        if (!text.isString())
            throw ReviewRecordError(QStringLiteral("\"text\" is not a string"));
        change.text = text.toString();
    }
    change.timestamp = readDate(object, "timestamp");
    return change;
}

QJsonObject Comment::toJson() const {
    return {{QStringLiteral("id"), uuidText(id)},
            {QStringLiteral("author"), author},
            {QStringLiteral("text"), text},
            {QStringLiteral("createdAt"), dateText(createdAt)},
            {QStringLiteral("isEdited"), isEdited}};
}

Comment Comment::fromJson(const QJsonObject& object) {
    return {readUuid(object, "id"), readString(object, "author"), readString(object, "text"),
            readDate(object, "createdAt"), readBool(object, "isEdited")};
}

QJsonObject CommentThread::toJson() const {
    return {{QStringLiteral("id"), uuidText(id)},
            {QStringLiteral("comments"), reviewRecordsToJson(comments)},
            {QStringLiteral("isResolved"), isResolved},
            {QStringLiteral("anchorRange"),
             QJsonObject{{QStringLiteral("location"), double(anchorRange.location)},
                         {QStringLiteral("length"), double(anchorRange.length)}}}};
}

CommentThread CommentThread::fromJson(const QJsonObject& object) {
    CommentThread thread;
    thread.id = readUuid(object, "id");
    const QJsonValue comments = required(object, "comments");
    if (!comments.isArray())
        throw ReviewRecordError(QStringLiteral("\"comments\" is not an array"));
    thread.comments = reviewRecordsFromJson<Comment>(comments.toArray());
    thread.isResolved = readBool(object, "isResolved");
    const QJsonValue anchor = required(object, "anchorRange");
    if (!anchor.isObject())
        throw ReviewRecordError(QStringLiteral("\"anchorRange\" is not an object"));
    thread.anchorRange = {readInteger(anchor.toObject(), "location"),
                          readInteger(anchor.toObject(), "length")};
    return thread;
}

} // namespace penwick
