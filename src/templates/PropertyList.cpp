#include "templates/PropertyList.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimeZone>
#include <QXmlStreamReader>

#include "foundation/SystemLibrary.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>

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

// libplist, opened on first use: only an imported library's property lists need it.
#define PENWICK_PLIST_FUNCTIONS(F)                                                                 \
    F(plist_array_get_item)                                                                        \
    F(plist_array_get_size)                                                                        \
    F(plist_dict_new_iter)                                                                         \
    F(plist_dict_next_item)                                                                        \
    F(plist_free)                                                                                  \
    F(plist_from_bin)                                                                              \
    F(plist_from_xml)                                                                              \
    F(plist_get_bool_val)                                                                          \
    F(plist_get_data_ptr)                                                                          \
    F(plist_get_date_val)                                                                          \
    F(plist_get_node_type)                                                                         \
    F(plist_get_real_val)                                                                          \
    F(plist_get_string_ptr)                                                                        \
    F(plist_get_uid_val)                                                                           \
    F(plist_get_uint_val)

struct PlistApi {
    PENWICK_PLIST_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)
};

// Null when the system lacks libplist.
const PlistApi* findPlist() {
    static SystemLibrary library(PENWICK_SONAME_PLIST, SystemLibrary::Binding::ownFirst);
    static PlistApi api;
    static const bool found = PENWICK_FILL_SYSTEM_TABLE(api, library, PENWICK_PLIST_FUNCTIONS);
    return found ? &api : nullptr;
}

// The table, once read() has found it there.
const PlistApi& plist() {
    return requiredSystemTable(findPlist(), PENWICK_SONAME_PLIST);
}

// Why a property list was refused; thrown inside the reader only.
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

// libplist parses a shared object again for each reference to it and bounds no nesting, so a
// binary list's shape is measured before libplist reads it: how deep its containers nest and
// how many values reading it makes. Only the offset table and the containers are looked at.
class BinaryShape {
public:
    BinaryShape(const QByteArray& data, const PropertyListReader::Limits& limits)
        : m_data(reinterpret_cast<const unsigned char*>(data.constData())), m_size(data.size()),
          m_limits(limits) {}

    void check() {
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
        m_tableOffset = qsizetype(tableOffset);
        m_shapes.assign(std::size_t(objectCount), Shape{});
        shape(topObject, 0);
    }

private:
    // How many values reading an object makes (itself included) and how deep its containers
    // nest; `values` is 0 until the object has been measured.
    struct Shape {
        qint64 values = 0;
        int height = 0;
    };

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
        if (ref >= m_shapes.size()) {
            refuse(QStringLiteral("reference to a missing object"));
        }
        const quint64 offset =
            bigEndian(m_tableOffset + qsizetype(ref) * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= quint64(m_tableOffset)) {
            refuse(QStringLiteral("object offset out of range"));
        }
        return qsizetype(offset);
    }

    // The element count of the container at `at`, and where its references start.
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

    Shape shape(quint64 ref, int depth) {
        const qsizetype at = offsetOf(ref);
        Shape& known = m_shapes[std::size_t(ref)];
        if (known.values == 0) {
            known = measure(at, depth);
        }
        // A shared object counts again wherever it is referenced: libplist reads it again.
        m_values += known.values;
        if (m_values > m_size) {
            refuse(QStringLiteral("too many object references"));
        }
        if (depth + known.height > m_limits.maxDepth) {
            refuse(QStringLiteral("nested too deeply"));
        }
        return known;
    }

    // libplist aborts on reading a dictionary key that holds a NUL.
    void refuseKeyWithNul(quint64 ref) const {
        const qsizetype at = offsetOf(ref);
        const int type = m_data[at] >> 4;
        if (type != 0x5 && type != 0x6 && type != 0x7) {
            return; // no string: libplist refuses it
        }
        qsizetype start = 0;
        const quint64 length = count(at, m_data[at] & 0xF, &start);
        const int unit = type == 0x6 ? 2 : 1;
        if (length > quint64(m_size)) {
            refuse(QStringLiteral("string too long"));
        }
        need(start, length * unit);
        for (quint64 i = 0; i < length; ++i) {
            if (bigEndian(start + qsizetype(i) * unit, unit) == 0) {
                refuse(QStringLiteral("dictionary key holds a NUL"));
            }
        }
    }

    // An integer is 1, 2, 4 or 8 bytes, or 16 for an unsigned one past the signed 8-byte range.
    // Values reads hold 64 signed bits: one beyond them would come out as another number.
    void checkInteger(qsizetype at) const {
        const int power = m_data[at] & 0xF;
        if (power > 4) {
            refuse(QStringLiteral("integer wider than 128 bits"));
        }
        const int width = 1 << power;
        need(at + 1, quint64(width));
        if (width == 16 && (bigEndian(at + 1, 8) != 0 || (m_data[at + 9] & 0x80) != 0)) {
            refuse(QStringLiteral("integer out of range"));
        }
    }

    Shape measure(qsizetype at, int depth) {
        const int type = m_data[at] >> 4;
        if (type == 0x1) {
            checkInteger(at);
        }
        if (type != 0xA && type != 0xC && type != 0xD) {
            return {1, 0};
        }
        // Refused on the way down too, so a cycle or a long chain never runs the stack out.
        if (depth >= m_limits.maxDepth) {
            refuse(QStringLiteral("nested too deeply"));
        }
        qsizetype start = 0;
        const quint64 length = count(at, m_data[at] & 0xF, &start);
        const quint64 refs = type == 0xD ? 2 * length : length;
        if (length > quint64(m_size)) {
            refuse(QStringLiteral("container too long"));
        }
        need(start, refs * m_refSize);
        for (quint64 i = 0; type == 0xD && i < length; ++i) {
            refuseKeyWithNul(bigEndian(start + qsizetype(i) * m_refSize, m_refSize));
        }
        const qint64 before = m_values;
        int height = 0;
        for (quint64 i = 0; i < refs; ++i) {
            const Shape child =
                shape(bigEndian(start + qsizetype(i) * m_refSize, m_refSize), depth + 1);
            height = std::max(height, child.height);
        }
        const qint64 values = 1 + m_values - before;
        m_values = before;
        return {values, height + 1};
    }

    const unsigned char* m_data;
    const qsizetype m_size;
    const PropertyListReader::Limits& m_limits;
    std::vector<Shape> m_shapes;
    qint64 m_values = 0;
    int m_offsetSize = 0;
    int m_refSize = 0;
    qsizetype m_tableOffset = 0;
};

// libplist reads what it can of a damaged XML list (a number's leading digits, the first of two
// roots, a dictionary whose last key has no value) and bounds no nesting. Such lists are refused
// here, with declared entities (which could expand without end or name outside files), before
// libplist reads the values.
class XmlShape {
public:
    XmlShape(const QByteArray& data, const PropertyListReader::Limits& limits)
        : m_xml(data), m_limits(limits) {}

    void check() {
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
                start(m_xml.name().toString());
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            case QXmlStreamReader::Characters:
                characters();
                break;
            default:
                break;
            }
        }
        if (m_xml.hasError()) {
            refuse(QStringLiteral("XML: ") + m_xml.errorString());
        }
        if (m_roots == 0) {
            refuse(QStringLiteral("no root value"));
        }
    }

private:
    struct Open {
        QString name;
        QString text;
        bool awaitingValue = false;
    };

    static bool isScalar(const QString& name) {
        static const QStringList kScalars{QStringLiteral("key"),     QStringLiteral("string"),
                                          QStringLiteral("integer"), QStringLiteral("real"),
                                          QStringLiteral("true"),    QStringLiteral("false"),
                                          QStringLiteral("date"),    QStringLiteral("data")};
        return kScalars.contains(name);
    }

    void start(const QString& name) {
        if (m_open.empty() && m_roots == 0 && !m_inPlist && name == QLatin1String("plist")) {
            m_inPlist = true;
            return;
        }
        const bool container = name == QLatin1String("dict") || name == QLatin1String("array");
        if (!container && !isScalar(name)) {
            refuse(QStringLiteral("unknown element ") + name);
        }
        if (m_open.empty()) {
            if (name == QLatin1String("key")) {
                refuse(QStringLiteral("unexpected element key"));
            }
            if (++m_roots > 1) {
                refuse(QStringLiteral("more than one root value"));
            }
        } else if (m_open.back().name == QLatin1String("dict")) {
            Open& dict = m_open.back();
            if ((name == QLatin1String("key")) == dict.awaitingValue) {
                refuse(dict.awaitingValue ? QStringLiteral("key without a value")
                                          : QStringLiteral("dictionary entry without a key"));
            }
            dict.awaitingValue = !dict.awaitingValue;
        } else if (m_open.back().name != QLatin1String("array") || name == QLatin1String("key")) {
            refuse(QStringLiteral("unexpected element ") + name);
        }
        if (container && ++m_containers > m_limits.maxDepth) {
            refuse(QStringLiteral("nested too deeply"));
        }
        m_open.push_back({name, {}, false});
    }

    void end() {
        if (m_open.empty()) {
            return; // the plist element
        }
        const Open open = std::move(m_open.back());
        m_open.pop_back();
        if (open.name == QLatin1String("dict") || open.name == QLatin1String("array")) {
            --m_containers;
        }
        if (open.awaitingValue) {
            refuse(QStringLiteral("key without a value"));
        }
        checkText(open.name, open.text.trimmed());
    }

    void characters() {
        if (!m_open.empty()) {
            m_open.back().text += m_xml.text();
        } else if (!m_xml.isWhitespace()) {
            refuse(QStringLiteral("text outside the root"));
        }
    }

    // The scalars libplist would read in part.
    static void checkText(const QString& name, const QString& text) {
        static const QRegularExpression kInteger(
            QStringLiteral("^(?:[+-]?[0-9]+|0[xX][0-9a-fA-F]+)$"));
        if (name == QLatin1String("integer")) {
            if (!kInteger.match(text).hasMatch()) {
                refuse(QStringLiteral("bad integer"));
            }
            // libplist would read one beyond 64 signed bits as another number.
            bool fits = false;
            const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
            if (hex) {
                fits = text.mid(2).toULongLong(&fits, 16) <= quint64(INT64_MAX) && fits;
            } else {
                text.toLongLong(&fits);
            }
            if (!fits) {
                refuse(QStringLiteral("integer out of range"));
            }
        }
        bool ok = true;
        if (name == QLatin1String("real")) {
            text.toDouble(&ok);
        } else if (name == QLatin1String("true") || name == QLatin1String("false")) {
            ok = text.isEmpty();
        }
        if (!ok) {
            refuse(QStringLiteral("bad ") + name);
        }
    }

    QXmlStreamReader m_xml;
    const PropertyListReader::Limits& m_limits;
    std::vector<Open> m_open;
    bool m_inPlist = false;
    int m_roots = 0;
    int m_containers = 0;
};

// libplist reads XML as UTF-8 only. An export in another encoding (UTF-16 with or without its
// byte order mark, or one its declaration names) is decoded and handed on as UTF-8, its
// declaration saying so.
QByteArray xmlAsUtf8(const QByteArray& data) {
    std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForData(data, u'<');
    QStringDecoder decoder;
    if (encoding) {
        if (*encoding == QStringConverter::Utf8) {
            return data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
        }
        decoder = QStringDecoder(*encoding);
    } else {
        static const QRegularExpression kDeclared(
            QStringLiteral("^\\s*<\\?xml[^>]*\\bencoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
        const QRegularExpressionMatch declared =
            kDeclared.match(QString::fromLatin1(data.left(200)));
        if (!declared.hasMatch() ||
            declared.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
            return data;
        }
        decoder = QStringDecoder(declared.captured(1).toLatin1().constData());
        if (!decoder.isValid()) {
            refuse(QStringLiteral("unknown encoding ") + declared.captured(1));
        }
    }
    QString text = decoder.decode(data);
    if (decoder.hasError()) {
        refuse(QStringLiteral("text that is not in its encoding"));
    }
    if (text.startsWith(QChar::ByteOrderMark)) {
        text.remove(0, 1);
    }
    static const QRegularExpression kDeclaration(
        QStringLiteral("^(\\s*<\\?xml[^>]*\\bencoding\\s*=\\s*)([\"'])[^\"']*\\2"));
    text.replace(kDeclaration, QStringLiteral("\\1\\2UTF-8\\2"));
    return text.toUtf8();
}

PropertyListValue convert(plist_t node);

PropertyListValue convertArray(plist_t node) {
    PropertyListValue::Array items;
    const uint32_t size = plist().plist_array_get_size(node);
    items.reserve(size);
    for (uint32_t i = 0; i < size; ++i) {
        items.push_back(convert(plist().plist_array_get_item(node, i)));
    }
    return PropertyListValue(std::move(items));
}

PropertyListValue convertDictionary(plist_t node) {
    PropertyListValue::Dictionary entries;
    plist_dict_iter iter = nullptr;
    plist().plist_dict_new_iter(node, &iter);
    const auto freeIter = qScopeGuard([&] { std::free(iter); });
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist().plist_dict_next_item(node, iter, &key, &value);
        const auto freeKey = qScopeGuard([&] { std::free(key); });
        if (!value) {
            break;
        }
        entries.push_back({QString::fromUtf8(key), convert(value)});
    }
    return PropertyListValue(std::move(entries));
}

PropertyListValue convert(plist_t node) {
    switch (plist().plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist().plist_get_bool_val(node, &flag);
        return PropertyListValue(flag != 0);
    }
    case PLIST_UINT: {
        uint64_t number = 0;
        plist().plist_get_uint_val(node, &number);
        return PropertyListValue(qint64(number));
    }
    case PLIST_UID: {
        uint64_t number = 0;
        plist().plist_get_uid_val(node, &number);
        return PropertyListValue(qint64(number));
    }
    case PLIST_REAL: {
        double number = 0;
        plist().plist_get_real_val(node, &number);
        return PropertyListValue(number);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist().plist_get_string_ptr(node, &length);
        return PropertyListValue(QString::fromUtf8(text, qsizetype(length)));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t micros = 0;
        plist().plist_get_date_val(node, &seconds, &micros);
        return PropertyListValue(referenceDate().addMSecs(qint64(seconds) * 1000 + micros / 1000));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist().plist_get_data_ptr(node, &length);
        return PropertyListValue(QByteArray(bytes, qsizetype(length)));
    }
    case PLIST_ARRAY:
        return convertArray(node);
    case PLIST_DICT:
        return convertDictionary(node);
    default:
        refuse(QStringLiteral("unsupported value"));
    }
}

} // namespace

std::optional<PropertyListValue> PropertyListReader::read(const QByteArray& data,
                                                          const Limits& limits, QString* error) {
    try {
        if (data.size() > limits.maxBytes) {
            refuse(QStringLiteral("larger than %1 bytes").arg(limits.maxBytes));
        }
        if (!findPlist()) {
            refuse(QStringLiteral("this system cannot read property lists (libplist is missing)"));
        }
        plist_t root = nullptr;
        if (data.startsWith("bplist0")) {
            BinaryShape(data, limits).check();
            plist().plist_from_bin(data.constData(), uint32_t(data.size()), &root);
        } else {
            const QByteArray xml = xmlAsUtf8(data);
            XmlShape(xml, limits).check();
            plist().plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
        }
        if (!root) {
            refuse(QStringLiteral("damaged property list"));
        }
        const auto freeRoot = qScopeGuard([&] { plist().plist_free(root); });
        return convert(root);
    } catch (const Refused& refused) {
        if (error) {
            *error = refused.why;
        }
        return std::nullopt;
    }
}

} // namespace penwick
