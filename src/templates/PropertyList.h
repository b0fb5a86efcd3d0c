#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace penwick {

// One value of a property list: a string, an integer, a real, a Boolean, a date, data, an array
// or a dictionary (keys in file order; of equal keys the first wins on lookup, and an XML list
// keeps only the last). Keyed archives' object references read as integers. Values compare by
// content.
class PropertyListValue {
public:
    struct Entry;
    using Array = std::vector<PropertyListValue>;
    using Dictionary = std::vector<Entry>;
    // Arrays and dictionaries are held by pointer: a value is complete before its own type is.
    using Storage = std::variant<QString, qint64, double, bool, QDateTime, QByteArray,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>>;

    PropertyListValue() = default;
    explicit PropertyListValue(QString value) : m_value(std::move(value)) {}
    explicit PropertyListValue(qint64 value) : m_value(value) {}
    explicit PropertyListValue(double value) : m_value(value) {}
    explicit PropertyListValue(bool value) : m_value(value) {}
    explicit PropertyListValue(QDateTime value) : m_value(std::move(value)) {}
    explicit PropertyListValue(QByteArray value) : m_value(std::move(value)) {}
    explicit PropertyListValue(Array items);
    explicit PropertyListValue(Dictionary entries);

    const Storage& storage() const { return m_value; }
    // The value when it is of that kind; none for a value of any other kind.
    std::optional<QString> string() const;
    std::optional<qint64> integer() const;
    const Array* array() const;
    const Dictionary* dictionary() const;
    // The value under `key` when this is a dictionary that has it.
    const PropertyListValue* value(QStringView key) const;

    friend bool operator==(const PropertyListValue& a, const PropertyListValue& b);

private:
    Storage m_value;
};

struct PropertyListValue::Entry {
    QString key;
    PropertyListValue value;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// Reads property lists in their XML and binary forms (with libplist), as files from elsewhere:
// the input is untrusted, so the reader caps the size it accepts, the nesting of arrays and
// dictionaries and the work a binary list's shared objects can cause, resolves no external entity
// or document and never follows anything the data names.
class PropertyListReader {
public:
    struct Limits {
        qsizetype maxBytes = 64 * 1024 * 1024;
        int maxDepth = 64;
    };

    // The root value, or none when `data` is neither form, is damaged or breaks a limit; `error`
    // then says why (for logs).
    static std::optional<PropertyListValue> read(const QByteArray& data, const Limits& limits,
                                                 QString* error = nullptr);
    static std::optional<PropertyListValue> read(const QByteArray& data, QString* error = nullptr) {
        return read(data, Limits(), error);
    }
};

} // namespace penwick
