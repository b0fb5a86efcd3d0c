#include "platform/cloud/DocumentFields.h"

namespace penwick::fields {

namespace {
// Private-use CBOR tags that mark the two transforms; they never reach storage.
constexpr auto kServerTimestampTag = QCborTag(0x50574e01);
constexpr auto kIncrementTag = QCborTag(0x50574e02);
} // namespace

FieldValue timestamp(const QDateTime& when) {
    return FieldValue(when.toUTC());
}

FieldValue bytes(const QByteArray& data) {
    return FieldValue(data);
}

FieldValue map(const DocumentFields& fields) {
    return FieldValue(toCbor(fields));
}

FieldValue serverTimestamp() {
    return QCborValue(kServerTimestampTag, QCborValue(QCborValue::Null));
}

FieldValue increment(qint64 by) {
    return QCborValue(kIncrementTag, QCborValue(by));
}

bool isServerTimestamp(const FieldValue& value) {
    return value.isTag() && value.tag() == kServerTimestampTag;
}

std::optional<qint64> incrementAmount(const FieldValue& value) {
    if (value.isTag() && value.tag() == kIncrementTag && value.taggedValue().isInteger()) {
        return value.taggedValue().toInteger();
    }
    return std::nullopt;
}

bool isTransform(const FieldValue& value) {
    return isServerTimestamp(value) || incrementAmount(value).has_value();
}

QCborMap toCbor(const DocumentFields& fields) {
    QCborMap out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        out.insert(it.key(), it.value());
    }
    return out;
}

DocumentFields fromCbor(const QCborMap& map) {
    DocumentFields out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().isString()) {
            out.insert(it.key().toString(), it.value());
        }
    }
    return out;
}

std::optional<QString> string(const DocumentFields& fields, const QString& key) {
    const auto it = fields.constFind(key);
    if (it == fields.cend() || !it->isString()) {
        return std::nullopt;
    }
    return it->toString();
}

std::optional<qint64> integer(const DocumentFields& fields, const QString& key) {
    const auto it = fields.constFind(key);
    if (it == fields.cend() || !it->isInteger()) {
        return std::nullopt;
    }
    return it->toInteger();
}

std::optional<QByteArray> data(const DocumentFields& fields, const QString& key) {
    const auto it = fields.constFind(key);
    if (it == fields.cend() || !it->isByteArray()) {
        return std::nullopt;
    }
    return it->toByteArray();
}

std::optional<QDateTime> date(const DocumentFields& fields, const QString& key) {
    const auto it = fields.constFind(key);
    if (it == fields.cend() || !it->isDateTime()) {
        return std::nullopt;
    }
    return it->toDateTime();
}

} // namespace penwick::fields
