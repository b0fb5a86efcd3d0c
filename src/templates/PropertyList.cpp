#include "templates/PropertyList.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <limits>

namespace penwick {

std::optional<QString> PropertyListValue::string() const {
    if (const auto* text = std::get_if<QString>(&m_value)) {
        return *text;
    }
    return std::nullopt;
}

std::optional<qint64> PropertyListValue::integer() const {
    if (const auto* number = std::get_if<qint64>(&m_value)) {
        return *number;
    }
    return std::nullopt;
}

PropertyListValue::PropertyListValue(Array items)
    : m_value(std::make_shared<const Array>(std::move(items))) {}

PropertyListValue::PropertyListValue(Dictionary entries)
    : m_value(std::make_shared<const Dictionary>(std::move(entries))) {}

const PropertyListValue::Array* PropertyListValue::array() const {
    const auto* held = std::get_if<std::shared_ptr<const Array>>(&m_value);
    return held ? held->get() : nullptr;
}

const PropertyListValue::Dictionary* PropertyListValue::dictionary() const {
    const auto* held = std::get_if<std::shared_ptr<const Dictionary>>(&m_value);
    return held ? held->get() : nullptr;
}

bool operator==(const PropertyListValue& a, const PropertyListValue& b) {
    if (a.m_value.index() != b.m_value.index()) {
        return false;
    }
    if (const auto* items = a.array()) {
        return *items == *b.array();
    }
    if (const auto* entries = a.dictionary()) {
        return *entries == *b.dictionary();
    }
    return a.m_value == b.m_value;
}

const PropertyListValue* PropertyListValue::value(QStringView key) const {
    if (const auto* entries = dictionary()) {
        for (const Entry& entry : *entries) {
            if (entry.key == key) {
                return &entry.value;
            }
        }
    }
    return nullptr;
}

namespace {

// Why a property list was refused; thrown inside the readers only.
struct Refused {
    QString why;
};

[[noreturn]] void refuse(const QString& why) {
    throw Refused{why};
}

// Dates count from 2001-01-01 00:00:00 UTC in both forms' reference.
QDateTime referenceDate() {
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

// ---- Binary form ("bplist00") ------------------------------------------------------------------

class BinaryReader {
public:
    BinaryReader(const QByteArray& data, const PropertyListReader::Limits& limits)
        : m_data(reinterpret_cast<const unsigned char*>(data.constData())), m_size(data.size()),
          m_limits(limits), m_budget(data.size()) {}

    PropertyListValue read() {
        constexpr qsizetype kHeader = 8;
        constexpr qsizetype kTrailer = 32;
        if (m_size < kHeader + 1 + kTrailer) {
            refuse(QStringLiteral("binary list too short"));
        }
        const qsizetype trailer = m_size - kTrailer;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        const quint64 objectCount = bigEndian(trailer + 8, 8);
        const quint64 topObject = bigEndian(trailer + 16, 8);
        const quint64 tableOffset = bigEndian(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8) {
            refuse(QStringLiteral("bad integer sizes in the trailer"));
        }
        // Every object takes at least one byte, so no more objects than bytes.
        if (objectCount == 0 || objectCount > quint64(m_size) || topObject >= objectCount) {
            refuse(QStringLiteral("bad object count"));
        }
        if (tableOffset < quint64(kHeader + 1) || tableOffset > quint64(trailer) ||
            objectCount * m_offsetSize > quint64(trailer) - tableOffset) {
            refuse(QStringLiteral("offset table out of range"));
        }
        m_objectCount = objectCount;
        m_tableOffset = qsizetype(tableOffset);
        return object(topObject, 0);
    }

private:
    quint64 bigEndian(qsizetype at, int bytes) const {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = (value << 8) | m_data[at + i];
        }
        return value;
    }

    // Bytes [at, at + length) lie inside the object area.
    void need(qsizetype at, quint64 length) const {
        if (at > m_tableOffset || length > quint64(m_tableOffset - at)) {
            refuse(QStringLiteral("object runs past its area"));
        }
    }

    qsizetype offsetOf(quint64 ref) const {
        if (ref >= m_objectCount) {
            refuse(QStringLiteral("reference to a missing object"));
        }
        const quint64 offset =
            bigEndian(m_tableOffset + qsizetype(ref) * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= quint64(m_tableOffset)) {
            refuse(QStringLiteral("object offset out of range"));
        }
        return qsizetype(offset);
    }

    // The element count of the object at `at`, and where its contents start.
    quint64 count(qsizetype at, int info, qsizetype* start) const {
        if (info != 0xF) {
            *start = at + 1;
            return quint64(info);
        }
        need(at + 1, 1);
        const unsigned char marker = m_data[at + 1];
        const int power = marker & 0xF;
        if ((marker >> 4) != 0x1 || power > 3) {
            refuse(QStringLiteral("bad count"));
        }
        const int bytes = 1 << power;
        need(at + 2, quint64(bytes));
        *start = at + 2 + bytes;
        return bigEndian(at + 2, bytes);
    }

    PropertyListValue object(quint64 ref, int depth) {
        // Objects may be shared; without this bound a few nested arrays that each list the same
        // child twice would make the reader walk an exponential tree.
        if (--m_budget < 0) {
            refuse(QStringLiteral("too many object references"));
        }
        const qsizetype at = offsetOf(ref);
        const unsigned char marker = m_data[at];
        const int type = marker >> 4;
        const int info = marker & 0xF;
        switch (type) {
        case 0x0:
            if (info == 0x8 || info == 0x9) {
                return PropertyListValue(info == 0x9);
            }
            refuse(QStringLiteral("unsupported simple object"));
        case 0x1:
            return PropertyListValue(integerAt(at, info));
        case 0x2: {
            if (info == 2) {
                need(at + 1, 4);
                const quint32 bits = quint32(bigEndian(at + 1, 4));
                float value = 0;
                std::memcpy(&value, &bits, sizeof value);
                return PropertyListValue(double(value));
            }
            if (info == 3) {
                return PropertyListValue(doubleAt(at + 1));
            }
            refuse(QStringLiteral("bad real size"));
        }
        case 0x3: {
            if (info != 3) {
                refuse(QStringLiteral("bad date size"));
            }
            const double seconds = doubleAt(at + 1);
            if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11) {
                refuse(QStringLiteral("date out of range"));
            }
            return PropertyListValue(referenceDate().addMSecs(qint64(seconds * 1000)));
        }
        case 0x4: {
            qsizetype start = 0;
            const quint64 length = count(at, info, &start);
            need(start, length);
            return PropertyListValue(
                QByteArray(reinterpret_cast<const char*>(m_data + start), qsizetype(length)));
        }
        case 0x5:
        case 0x7: {
            qsizetype start = 0;
            const quint64 length = count(at, info, &start);
            need(start, length);
            const auto* bytes = reinterpret_cast<const char*>(m_data + start);
            return PropertyListValue(type == 0x5 ? QString::fromLatin1(bytes, qsizetype(length))
                                                 : QString::fromUtf8(bytes, qsizetype(length)));
        }
        case 0x6: {
            qsizetype start = 0;
            const quint64 units = count(at, info, &start);
            if (units > quint64(m_size)) {
                refuse(QStringLiteral("string too long"));
            }
            need(start, units * 2);
            QString text(qsizetype(units), Qt::Uninitialized);
            for (quint64 i = 0; i < units; ++i) {
                text[qsizetype(i)] = QChar(char16_t(bigEndian(start + qsizetype(i) * 2, 2)));
            }
            return PropertyListValue(text);
        }
        case 0x8: {
            need(at + 1, quint64(info) + 1);
            return PropertyListValue(qint64(bigEndian(at + 1, std::min(info + 1, 8))));
        }
        case 0xA:
        case 0xC: {
            qsizetype start = 0;
            const quint64 length = count(at, info, &start);
            if (length > quint64(m_size)) {
                refuse(QStringLiteral("array too long"));
            }
            need(start, length * m_refSize);
            enter(depth);
            PropertyListValue::Array items;
            items.reserve(std::size_t(length));
            for (quint64 i = 0; i < length; ++i) {
                items.push_back(
                    object(bigEndian(start + qsizetype(i) * m_refSize, m_refSize), depth + 1));
            }
            return PropertyListValue(std::move(items));
        }
        case 0xD: {
            qsizetype start = 0;
            const quint64 length = count(at, info, &start);
            if (length > quint64(m_size)) {
                refuse(QStringLiteral("dictionary too long"));
            }
            need(start, length * 2 * m_refSize);
            enter(depth);
            PropertyListValue::Dictionary entries;
            entries.reserve(std::size_t(length));
            const qsizetype values = start + qsizetype(length) * m_refSize;
            for (quint64 i = 0; i < length; ++i) {
                const PropertyListValue key =
                    object(bigEndian(start + qsizetype(i) * m_refSize, m_refSize), depth + 1);
                const auto name = key.string();
                if (!name) {
                    refuse(QStringLiteral("dictionary key is not a string"));
                }
                entries.push_back(
                    {*name,
                     object(bigEndian(values + qsizetype(i) * m_refSize, m_refSize), depth + 1)});
            }
            return PropertyListValue(std::move(entries));
        }
        default:
            refuse(QStringLiteral("unknown object type"));
        }
    }

    void enter(int depth) const {
        if (depth >= m_limits.maxDepth) {
            refuse(QStringLiteral("nested too deeply"));
        }
    }

    double doubleAt(qsizetype at) const {
        need(at, 8);
        const quint64 bits = bigEndian(at, 8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Integers of 1, 2 and 4 bytes are unsigned, of 8 bytes signed, of 16 bytes signed 128-bit;
    // a value beyond 64 bits saturates.
    qint64 integerAt(qsizetype at, int info) const {
        if (info > 4) {
            refuse(QStringLiteral("bad integer size"));
        }
        const int bytes = 1 << info;
        need(at + 1, quint64(bytes));
        if (bytes <= 4) {
            return qint64(bigEndian(at + 1, bytes));
        }
        if (bytes == 8) {
            return qint64(bigEndian(at + 1, 8));
        }
        const quint64 high = bigEndian(at + 1, 8);
        const quint64 low = bigEndian(at + 9, 8);
        if (high == 0) {
            return low > quint64(std::numeric_limits<qint64>::max())
                       ? std::numeric_limits<qint64>::max()
                       : qint64(low);
        }
        if (high == ~quint64(0) && (low >> 63) == 1) {
            return qint64(low);
        }
        return (high >> 63) ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
    }

    const unsigned char* m_data;
    const qsizetype m_size;
    const PropertyListReader::Limits& m_limits;
    qsizetype m_budget;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    qsizetype m_tableOffset = 0;
};

// ---- XML form ----------------------------------------------------------------------------------

class XmlReader {
public:
    XmlReader(const QByteArray& data, const PropertyListReader::Limits& limits)
        : m_xml(data), m_limits(limits) {}

    PropertyListValue read() {
        if (!nextStart()) {
            refuse(QStringLiteral("no root element"));
        }
        PropertyListValue root;
        if (m_xml.name() == QLatin1String("plist")) {
            if (!m_xml.readNextStartElement()) {
                check();
                refuse(QStringLiteral("empty plist element"));
            }
            root = value(0);
            if (m_xml.readNextStartElement()) {
                refuse(QStringLiteral("more than one root value"));
            }
        } else {
            root = value(0);
        }
        // Nothing but the end may follow.
        if (nextStart()) {
            refuse(QStringLiteral("content after the root"));
        }
        check();
        return root;
    }

private:
    // Moves to the next start element of the document, refusing what a property list never
    // holds: declared entities (which could expand without end or name outside files) and
    // entity references left unresolved.
    bool nextStart() {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                if (!m_xml.entityDeclarations().isEmpty()) {
                    refuse(QStringLiteral("entity declarations are not accepted"));
                }
                break;
            case QXmlStreamReader::EntityReference:
                refuse(QStringLiteral("unresolved entity reference"));
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace()) {
                    refuse(QStringLiteral("text outside the root"));
                }
                break;
            default:
                break;
            }
        }
        check();
        return false;
    }

    void check() const {
        if (m_xml.hasError()) {
            refuse(QStringLiteral("XML: ") + m_xml.errorString());
        }
    }

    QString text() {
        const QString out = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        check();
        return out;
    }

    // The value whose start element the reader is on; leaves the reader on its end element.
    PropertyListValue value(int depth) {
        const QStringView name = m_xml.name();
        if (name == QLatin1String("dict")) {
            enter(depth);
            PropertyListValue::Dictionary entries;
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != QLatin1String("key")) {
                    refuse(QStringLiteral("dictionary entry without a key"));
                }
                QString key = text();
                if (!m_xml.readNextStartElement()) {
                    check();
                    refuse(QStringLiteral("key without a value"));
                }
                entries.push_back({std::move(key), value(depth + 1)});
            }
            check();
            return PropertyListValue(std::move(entries));
        }
        if (name == QLatin1String("array")) {
            enter(depth);
            PropertyListValue::Array items;
            while (m_xml.readNextStartElement()) {
                items.push_back(value(depth + 1));
            }
            check();
            return PropertyListValue(std::move(items));
        }
        if (name == QLatin1String("string")) {
            return PropertyListValue(text());
        }
        if (name == QLatin1String("integer")) {
            return PropertyListValue(integer(text().trimmed()));
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double number = text().trimmed().toDouble(&ok);
            if (!ok) {
                refuse(QStringLiteral("bad real"));
            }
            return PropertyListValue(number);
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool flag = name == QLatin1String("true");
            if (!text().trimmed().isEmpty()) {
                refuse(QStringLiteral("Boolean with content"));
            }
            return PropertyListValue(flag);
        }
        if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(text().trimmed(), Qt::ISODate);
            if (!date.isValid()) {
                refuse(QStringLiteral("bad date"));
            }
            return PropertyListValue(date);
        }
        if (name == QLatin1String("data")) {
            QByteArray encoded = text().toLatin1();
            encoded.replace(' ', "").replace('\t', "").replace('\n', "").replace('\r', "");
            auto decoded = QByteArray::fromBase64Encoding(encoded);
            if (!decoded) {
                refuse(QStringLiteral("bad base64 data"));
            }
            return PropertyListValue(std::move(*decoded));
        }
        refuse(QStringLiteral("unknown element ") + name.toString());
    }

    void enter(int depth) const {
        if (depth >= m_limits.maxDepth) {
            refuse(QStringLiteral("nested too deeply"));
        }
    }

    // Decimal, or hexadecimal after "0x"; beyond 64 bits saturates.
    static qint64 integer(const QString& digits) {
        bool ok = false;
        const bool hex = digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        const bool negative = digits.startsWith(u'-');
        if (hex) {
            const quint64 value = digits.mid(2).toULongLong(&ok, 16);
            if (ok) {
                return value > quint64(std::numeric_limits<qint64>::max())
                           ? std::numeric_limits<qint64>::max()
                           : qint64(value);
            }
        } else if (negative) {
            const qint64 value = digits.toLongLong(&ok);
            if (ok) {
                return value;
            }
        } else {
            const quint64 value = digits.toULongLong(&ok);
            if (ok) {
                return value > quint64(std::numeric_limits<qint64>::max())
                           ? std::numeric_limits<qint64>::max()
                           : qint64(value);
            }
        }
        // Digits that overflow still name an integer: saturate rather than refuse.
        static const QRegularExpression kDigits(QStringLiteral("^[+-]?[0-9]+$"));
        if (!hex && kDigits.match(digits).hasMatch()) {
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        }
        refuse(QStringLiteral("bad integer"));
    }

    QXmlStreamReader m_xml;
    const PropertyListReader::Limits& m_limits;
};

} // namespace

std::optional<PropertyListValue> PropertyListReader::read(const QByteArray& data,
                                                          const Limits& limits, QString* error) {
    try {
        if (data.size() > limits.maxBytes) {
            refuse(QStringLiteral("larger than %1 bytes").arg(limits.maxBytes));
        }
        if (data.startsWith("bplist0")) {
            return BinaryReader(data, limits).read();
        }
        return XmlReader(data, limits).read();
    } catch (const Refused& refused) {
        if (error) {
            *error = refused.why;
        }
        return std::nullopt;
    }
}

} // namespace penwick
