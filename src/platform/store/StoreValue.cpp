#include "platform/store/StoreValue.h"

#include "platform/store/SqliteDatabase.h"

#include <QDateTime>
#include <QUuid>

namespace penwick::StoreValue {

QVariant canonical(AttributeType type, const QVariant& value) {
    if (!value.isValid()) {
        return {};
    }
    switch (type) {
    case AttributeType::Text:
        return QVariant(value.toString());
    case AttributeType::Integer:
        return QVariant(value.toLongLong());
    case AttributeType::Real:
        return QVariant(value.toDouble());
    case AttributeType::Bool:
        return QVariant(value.toBool());
    case AttributeType::Date:
        return QVariant(value.toDateTime());
    case AttributeType::Bytes: {
        QByteArray bytes = value.toByteArray();
        // An empty value is still a value: keep it apart from none.
        return QVariant(bytes.isNull() ? QByteArray("", 0) : bytes);
    }
    case AttributeType::Uuid:
        return QVariant(value.toUuid());
    }
    return value;
}

bool equal(AttributeType type, const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid()) {
        return false;
    }
    return !a.isValid() || compare(type, a, b) == 0;
}

namespace {

template <typename T> int order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int compare(AttributeType type, const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid()) {
        return order(a.isValid(), b.isValid());
    }
    switch (type) {
    case AttributeType::Text:
        // UTF-8 byte order is code point order, which is how SQLite sorts text.
        return order(a.toString().toUtf8(), b.toString().toUtf8());
    case AttributeType::Integer:
        return order(a.toLongLong(), b.toLongLong());
    case AttributeType::Real:
        return order(a.toDouble(), b.toDouble());
    case AttributeType::Bool:
        return order(a.toBool(), b.toBool());
    case AttributeType::Date:
        return order(a.toDateTime().toMSecsSinceEpoch(), b.toDateTime().toMSecsSinceEpoch());
    case AttributeType::Bytes:
        return order(a.toByteArray(), b.toByteArray());
    case AttributeType::Uuid:
        return order(a.toUuid().toString(QUuid::WithoutBraces),
                     b.toUuid().toString(QUuid::WithoutBraces));
    }
    return 0;
}

void bind(SqliteStatement& stmt, int index, AttributeType type, const QVariant& value) {
    if (!value.isValid()) {
        stmt.bindNull(index);
        return;
    }
    switch (type) {
    case AttributeType::Text:
        stmt.bindText(index, value.toString());
        return;
    case AttributeType::Integer:
        stmt.bindInt(index, value.toLongLong());
        return;
    case AttributeType::Real:
        stmt.bindDouble(index, value.toDouble());
        return;
    case AttributeType::Bool:
        stmt.bindInt(index, value.toBool() ? 1 : 0);
        return;
    case AttributeType::Date:
        stmt.bindInt(index, value.toDateTime().toMSecsSinceEpoch());
        return;
    case AttributeType::Bytes:
        stmt.bindBlob(index, value.toByteArray());
        return;
    case AttributeType::Uuid:
        stmt.bindText(index, value.toUuid().toString(QUuid::WithoutBraces));
        return;
    }
}

QVariant read(const SqliteStatement& stmt, int column, AttributeType type) {
    if (stmt.isNull(column)) {
        return {};
    }
    switch (type) {
    case AttributeType::Text:
        return QVariant(stmt.columnText(column));
    case AttributeType::Integer:
        return QVariant(stmt.columnInt(column));
    case AttributeType::Real:
        return QVariant(stmt.columnDouble(column));
    case AttributeType::Bool:
        return QVariant(stmt.columnInt(column) != 0);
    case AttributeType::Date:
        return QVariant(QDateTime::fromMSecsSinceEpoch(stmt.columnInt(column), Qt::UTC));
    case AttributeType::Bytes:
        return QVariant(stmt.columnBlob(column));
    case AttributeType::Uuid:
        return QVariant(QUuid::fromString(stmt.columnText(column)));
    }
    return {};
}

} // namespace penwick::StoreValue
