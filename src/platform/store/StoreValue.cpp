#include "platform/store/StoreValue.h"

#include "platform/store/SqliteDatabase.h"

#include <QDateTime>
#include <QUuid>

#include <array>

namespace penwick::StoreValue {

namespace {

QMetaType metaTypeOf(AttributeType type) {
    switch (type) {
    case AttributeType::Text:
        return QMetaType::fromType<QString>();
    case AttributeType::Integer:
        return QMetaType::fromType<qint64>();
    case AttributeType::Real:
        return QMetaType::fromType<double>();
    case AttributeType::Bool:
        return QMetaType::fromType<bool>();
    case AttributeType::Date:
        return QMetaType::fromType<QDateTime>();
    case AttributeType::Bytes:
        return QMetaType::fromType<QByteArray>();
    case AttributeType::Uuid:
        return QMetaType::fromType<QUuid>();
    }
    return {};
}

} // namespace

QVariant canonical(AttributeType type, const QVariant& value) {
    if (!value.isValid()) {
        return {};
    }
    // Most values arrive in their stored kind already; bytes still need the null check below.
    if (type != AttributeType::Bytes && value.metaType() == metaTypeOf(type)) {
        return value;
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
    if (!a.isValid()) {
        return true;
    }
    // Equality needs no order: text is equal exactly when its UTF-16 is. Values in their stored
    // kind are compared where they lie, without copies.
    const bool stored = a.metaType() == metaTypeOf(type) && b.metaType() == a.metaType();
    switch (type) {
    case AttributeType::Text:
        return stored ? *static_cast<const QString*>(a.constData()) ==
                            *static_cast<const QString*>(b.constData())
                      : a.toString() == b.toString();
    case AttributeType::Integer:
        return stored ? *static_cast<const qint64*>(a.constData()) ==
                            *static_cast<const qint64*>(b.constData())
                      : a.toLongLong() == b.toLongLong();
    case AttributeType::Bool:
        return stored ? *static_cast<const bool*>(a.constData()) ==
                            *static_cast<const bool*>(b.constData())
                      : a.toBool() == b.toBool();
    case AttributeType::Bytes:
        return a.toByteArray() == b.toByteArray();
    case AttributeType::Uuid:
        return a.toUuid() == b.toUuid();
    case AttributeType::Real:
    case AttributeType::Date:
        return compare(type, a, b) == 0;
    }
    return false;
}

namespace {

template <typename T> int order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

std::size_t hash(AttributeType type, const QVariant& value) {
    if (!value.isValid()) {
        return 0;
    }
    switch (type) {
    case AttributeType::Text:
        return value.metaType() == metaTypeOf(type)
                   ? qHash(*static_cast<const QString*>(value.constData()))
                   : qHash(value.toString());
    case AttributeType::Integer:
        return qHash(value.toLongLong());
    case AttributeType::Bool:
        return qHash(value.toBool());
    case AttributeType::Bytes:
        return qHash(value.toByteArray());
    case AttributeType::Uuid:
        return qHash(value.toUuid());
    case AttributeType::Date:
        return qHash(value.toDateTime().toMSecsSinceEpoch());
    case AttributeType::Real:
        // Equal as compare() orders them (zero's two signs, NaN): no hash tells those apart.
        return 1;
    }
    return 0;
}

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

namespace {

// The text of `uuid` as QUuid::toString(QUuid::WithoutBraces) writes it, without a QString.
void uuidText(const QUuid& uuid, char out[36]) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // The fields in the order the text shows them, most significant byte first.
    const unsigned char bytes[16] = {static_cast<unsigned char>(uuid.data1 >> 24),
                                     static_cast<unsigned char>(uuid.data1 >> 16),
                                     static_cast<unsigned char>(uuid.data1 >> 8),
                                     static_cast<unsigned char>(uuid.data1),
                                     static_cast<unsigned char>(uuid.data2 >> 8),
                                     static_cast<unsigned char>(uuid.data2),
                                     static_cast<unsigned char>(uuid.data3 >> 8),
                                     static_cast<unsigned char>(uuid.data3),
                                     uuid.data4[0],
                                     uuid.data4[1],
                                     uuid.data4[2],
                                     uuid.data4[3],
                                     uuid.data4[4],
                                     uuid.data4[5],
                                     uuid.data4[6],
                                     uuid.data4[7]};
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out[at++] = '-';
        }
        out[at++] = kDigits[bytes[i] >> 4];
        out[at++] = kDigits[bytes[i] & 0xf];
    }
}

} // namespace

void bind(SqliteStatement& stmt, int index, AttributeType type, const StoredValues& values,
          int property) {
    if (!values.has(property)) {
        stmt.bindNull(index);
        return;
    }
    switch (type) {
    case AttributeType::Integer:
        stmt.bindInt(index, values.integer(property));
        return;
    case AttributeType::Bool:
        stmt.bindInt(index, values.boolean(property) ? 1 : 0);
        return;
    case AttributeType::Real:
        stmt.bindDouble(index, values.real(property));
        return;
    case AttributeType::Text:
    case AttributeType::Date:
    case AttributeType::Bytes:
    case AttributeType::Uuid:
        break;
    }
    const QVariant& value = values.object(property);
    // In its stored kind, the value is bound where it lies; anything else as bind() converts it.
    if (value.metaType() != metaTypeOf(type)) {
        bind(stmt, index, type, values[property]);
        return;
    }
    switch (type) {
    case AttributeType::Text:
        stmt.bindText(index, *static_cast<const QString*>(value.constData()));
        return;
    case AttributeType::Date:
        stmt.bindInt(index, static_cast<const QDateTime*>(value.constData())->toMSecsSinceEpoch());
        return;
    case AttributeType::Bytes:
        stmt.bindBlob(index, *static_cast<const QByteArray*>(value.constData()));
        return;
    case AttributeType::Uuid: {
        char text[36];
        uuidText(*static_cast<const QUuid*>(value.constData()), text);
        stmt.bindUtf8(index, QByteArrayView(text, 36));
        return;
    }
    case AttributeType::Integer:
    case AttributeType::Bool:
    case AttributeType::Real:
        break;
    }
}

QString RepeatedText::read(int column, QByteArrayView utf8) {
    if (std::size_t(column) >= m_columns.size()) {
        m_columns.resize(std::size_t(column) + 1);
    }
    Last& last = m_columns[std::size_t(column)];
    if (last.changes >= kChangesToStopKeeping) {
        if (++last.changes < kChangesToStopKeeping + kRowsUnkept) {
            return QString::fromUtf8(utf8);
        }
        last.changes = 0;
        last.text = QString();
    }
    const std::string_view bytes(utf8.data(), std::size_t(utf8.size()));
    if (!last.text.isNull() && std::string_view(last.utf8) == bytes) {
        last.changes = 0;
        return last.text;
    }
    ++last.changes;
    last.utf8.assign(bytes);
    last.text = QString::fromUtf8(utf8);
    return last.text;
}

namespace {

// The value of each hexadecimal digit; -1 for any other byte.
constexpr std::array<signed char, 256> kHexValues = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 10; ++i) {
        table['0' + i] = static_cast<signed char>(i);
    }
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = table['A' + i] = static_cast<signed char>(10 + i);
    }
    return table;
}();

int hexValue(char c) {
    return kHexValues[static_cast<unsigned char>(c)];
}

// The UUID text the store writes (36 characters, dashes at 8, 13, 18 and 23) parsed directly;
// anything else goes to Qt's parser, which knows every form.
QUuid parseUuid(QByteArrayView text) {
    if (text.size() == 36 && text[8] == '-' && text[13] == '-' && text[18] == '-' &&
        text[23] == '-') {
        char bytes[16];
        int out = 0;
        for (qsizetype i = 0; i < 36 && out >= 0; ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                continue;
            }
            const int high = hexValue(text[i]);
            const int low = hexValue(text[i + 1]);
            if (high < 0 || low < 0) {
                out = -1;
                break;
            }
            bytes[out++] = char(high << 4 | low);
            ++i;
        }
        if (out == 16) {
            return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
        }
    }
    return QUuid::fromString(QLatin1StringView(text));
}

} // namespace

QVariant read(const SqliteStatement& stmt, int column, AttributeType type) {
    const SqliteStatement::Cell cell = stmt.cell(column);
    return cell.isNull() ? QVariant() : readValue(cell, column, type, nullptr);
}

QVariant readValue(const SqliteStatement::Cell& cell, int column, AttributeType type,
                   RepeatedText* texts) {
    switch (type) {
    case AttributeType::Text:
        return QVariant(texts ? texts->read(column, cell.utf8()) : QString::fromUtf8(cell.utf8()));
    case AttributeType::Integer:
        return QVariant(cell.toInt());
    case AttributeType::Real:
        return QVariant(cell.toDouble());
    case AttributeType::Bool:
        return QVariant(cell.toInt() != 0);
    case AttributeType::Date:
        return QVariant(QDateTime::fromMSecsSinceEpoch(cell.toInt(), Qt::UTC));
    case AttributeType::Bytes: {
        const QByteArrayView bytes = cell.bytes();
        // An empty value is still a value: kept apart from none.
        return QVariant(bytes.isEmpty() ? QByteArray("", 0) : bytes.toByteArray());
    }
    case AttributeType::Uuid:
        return QVariant(parseUuid(cell.utf8()));
    }
    return {};
}

} // namespace penwick::StoreValue
