#include "platform/cloud/DocumentValueJson.h"

#include "platform/cloud/DocumentDatabase.h"

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace penwick::documentjson {

namespace {

DocumentDatabaseError malformed(const QString& what) {
    return DocumentDatabaseError(
        DocumentDatabaseError::Internal,
        QStringLiteral("The database sent a value it cannot read: %1.").arg(what));
}

DocumentDatabaseError unwritable(const QString& what) {
    return DocumentDatabaseError(DocumentDatabaseError::InvalidArgument,
                                 QStringLiteral("A value cannot be written: %1.").arg(what));
}

} // namespace

QString formatTimestamp(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseTimestamp(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     (m.captured(7) + QStringLiteral("000")).left(3).toInt());
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    QDateTime out(date, time, Qt::UTC);
    if (m.captured(8).isEmpty()) {
        const int offset = (m.captured(10).toInt() * 60 + m.captured(11).toInt()) * 60;
        out = out.addSecs(m.captured(9) == QLatin1String("+") ? -offset : offset);
    }
    return out;
}

QString fieldPath(const QString& name) {
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (simple.match(name).hasMatch()) {
        return name;
    }
    QString escaped = name;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('`'), QStringLiteral("\\`"));
    return QLatin1Char('`') + escaped + QLatin1Char('`');
}

std::optional<QString> fieldName(const QString& path) {
    if (!path.startsWith(QLatin1Char('`'))) {
        if (path.isEmpty() || path.contains(QLatin1Char('.'))) {
            return std::nullopt;
        }
        return path;
    }
    QString out;
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('\\') && i + 1 < path.size()) {
            out += path.at(++i);
        } else if (c == QLatin1Char('`')) {
            return i == path.size() - 1 ? std::optional<QString>(out) : std::nullopt;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

QJsonObject encodeValue(const FieldValue& value) {
    if (fields::isTransform(value)) {
        throw unwritable(QStringLiteral("a server timestamp or increment inside a map or array"));
    }
    switch (value.type()) {
    case QCborValue::Null:
        return {{QStringLiteral("nullValue"), QJsonValue::Null}};
    case QCborValue::True:
    case QCborValue::False:
        return {{QStringLiteral("booleanValue"), value.toBool()}};
    case QCborValue::Integer:
        return {{QStringLiteral("integerValue"), QString::number(value.toInteger())}};
    case QCborValue::Double: {
        const double d = value.toDouble();
        if (std::isnan(d)) {
            return {{QStringLiteral("doubleValue"), QStringLiteral("NaN")}};
        }
        if (std::isinf(d)) {
            return {{QStringLiteral("doubleValue"),
                     d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity")}};
        }
        return {{QStringLiteral("doubleValue"), d}};
    }
    case QCborValue::String:
        return {{QStringLiteral("stringValue"), value.toString()}};
    case QCborValue::ByteArray:
        return {
            {QStringLiteral("bytesValue"), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QCborValue::DateTime:
        return {{QStringLiteral("timestampValue"), formatTimestamp(value.toDateTime())}};
    case QCborValue::Array: {
        QJsonArray values;
        for (const QCborValue& item : value.toArray()) {
            values.append(encodeValue(item));
        }
        return {{QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
    }
    case QCborValue::Map: {
        QJsonObject out;
        const QCborMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!it.key().isString()) {
                throw unwritable(QStringLiteral("a map key that is not text"));
            }
            out.insert(it.key().toString(), encodeValue(it.value()));
        }
        return {{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), out}}}};
    }
    default:
        throw unwritable(QStringLiteral("a value of a kind the database does not keep"));
    }
}

FieldValue decodeValue(const QJsonValue& json) {
    if (!json.isObject() || json.toObject().size() != 1) {
        throw malformed(QStringLiteral("a value that is not one typed entry"));
    }
    const QJsonObject object = json.toObject();
    const QString kind = object.constBegin().key();
    const QJsonValue v = object.constBegin().value();
    if (kind == QLatin1String("nullValue")) {
        return QCborValue(QCborValue::Null);
    }
    if (kind == QLatin1String("booleanValue") && v.isBool()) {
        return QCborValue(v.toBool());
    }
    if (kind == QLatin1String("integerValue")) {
        bool ok = false;
        const qint64 n = v.isString() ? v.toString().toLongLong(&ok) : 0;
        if (!ok && v.isDouble() && std::abs(v.toDouble()) < 9007199254740992.0 &&
            v.toDouble() == std::floor(v.toDouble())) {
            return QCborValue(static_cast<qint64>(v.toDouble()));
        }
        if (!ok) {
            throw malformed(QStringLiteral("an integer out of range"));
        }
        return QCborValue(n);
    }
    if (kind == QLatin1String("doubleValue")) {
        if (v.isDouble()) {
            return QCborValue(v.toDouble());
        }
        const QString text = v.toString();
        if (text == QLatin1String("NaN")) {
            return QCborValue(std::numeric_limits<double>::quiet_NaN());
        }
        if (text == QLatin1String("Infinity") || text == QLatin1String("-Infinity")) {
            const double inf = std::numeric_limits<double>::infinity();
            return QCborValue(text.startsWith(QLatin1Char('-')) ? -inf : inf);
        }
        throw malformed(QStringLiteral("a double that is not a number"));
    }
    if (kind == QLatin1String("stringValue") && v.isString()) {
        return QCborValue(v.toString());
    }
    if (kind == QLatin1String("bytesValue") && v.isString()) {
        const auto decoded = QByteArray::fromBase64Encoding(
            v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            throw malformed(QStringLiteral("bytes that are not base64"));
        }
        return QCborValue(decoded.decoded);
    }
    if (kind == QLatin1String("timestampValue") && v.isString()) {
        const auto when = parseTimestamp(v.toString());
        if (!when) {
            throw malformed(QStringLiteral("a timestamp that is not RFC 3339"));
        }
        return fields::timestamp(*when);
    }
    if (kind == QLatin1String("arrayValue") && v.isObject()) {
        QCborArray out;
        const QJsonValue values = v.toObject().value(QStringLiteral("values"));
        if (!values.isUndefined() && !values.isArray()) {
            throw malformed(QStringLiteral("an array without its values"));
        }
        for (const QJsonValue& item : values.toArray()) {
            out.append(decodeValue(item));
        }
        return QCborValue(out);
    }
    if (kind == QLatin1String("mapValue") && v.isObject()) {
        return fields::map(decodeFields(v.toObject().value(QStringLiteral("fields"))));
    }
    throw malformed(QStringLiteral("a value of the unknown kind \"%1\"").arg(kind));
}

QJsonObject encodeFields(const DocumentFields& fields) {
    QJsonObject out;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        out.insert(it.key(), encodeValue(it.value()));
    }
    return out;
}

DocumentFields decodeFields(const QJsonValue& json) {
    if (json.isUndefined()) {
        return {};
    }
    if (!json.isObject()) {
        throw malformed(QStringLiteral("fields that are not an object"));
    }
    DocumentFields out;
    const QJsonObject object = json.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        out.insert(it.key(), decodeValue(it.value()));
    }
    return out;
}

} // namespace penwick::documentjson
