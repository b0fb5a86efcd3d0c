#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "foundation/Error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace penwick {

// A review record that cannot be read from its JSON form.
class ReviewRecordError : public Error {
public:
    explicit ReviewRecordError(const QString& detail);
};

// The form every record identifier is written in: the canonical lower-case UUID text.
QString uuidText(const QUuid& id);

// One recorded character edit of a text.
struct ChangeSet {
    enum class ChangeType { Insert, Delete, Format };

    QUuid id;
    ChangeType type = ChangeType::Insert;
    qint64 location = 0;
    qint64 length = 0;
    std::optional<QString> text; // inserted characters, insertions only
    QDateTime timestamp;

    static QString typeName(ChangeType type);
    static std::optional<ChangeType> typeFromName(const QString& name);

    // Dates are ISO 8601 in UTC with milliseconds. Reading throws ReviewRecordError.
    QJsonObject toJson() const;
    static ChangeSet fromJson(const QJsonObject& object);
};

struct Comment {
    QUuid id;
    QString author;
    QString text;
    QDateTime createdAt;
    bool isEdited = false;

    QJsonObject toJson() const;
    static Comment fromJson(const QJsonObject& object);
};

// The discussion attached to a stretch of text; `id` as text is the "penwick.comment" value.
struct CommentThread {
    QUuid id;
    QList<Comment> comments;
    bool isResolved = false;
    DocumentAnnotations::CodableRange anchorRange;

    QJsonObject toJson() const;
    static CommentThread fromJson(const QJsonObject& object);
};

// Arrays of any of the three.
template <class Record> QJsonArray reviewRecordsToJson(const QList<Record>& records) {
    QJsonArray array;
    for (const auto& record : records)
        array.append(record.toJson());
    return array;
}

template <class Record> QList<Record> reviewRecordsFromJson(const QJsonArray& array) {
    QList<Record> records;
    for (const auto& value : array) {
        if (!value.isObject())
            throw ReviewRecordError(QStringLiteral("an array element is not an object"));
        records.append(Record::fromJson(value.toObject()));
    }
    return records;
}

} // namespace penwick
