#pragma once

#include <QVariant>

#include <bit>
#include <cstdint>
#include <memory>

namespace penwick {

// The values of one record's properties, keeping only those that have one, and numbers and truth
// values in eight bytes rather than in a QVariant each. A record's relations and most of its
// optional properties have no value, and a QVariant held for each property cost a template more
// memory than its text. A property without a value reads as the invalid QVariant.
class StoredValues {
public:
    static constexpr int kMaxProperties = 64;

    // `count` properties (at most kMaxProperties), none with a value.
    explicit StoredValues(int count = 0);
    StoredValues(StoredValues&&) noexcept = default;
    StoredValues& operator=(StoredValues&&) noexcept = default;
    ~StoredValues();

    int size() const { return m_size; }
    bool has(int index) const { return inRange(index) && ((m_objects | m_scalars) >> index) & 1u; }
    // The value as it was set (a number or truth value of the same type).
    QVariant operator[](int index) const;
    // As operator[], and std::out_of_range for an index past the properties.
    QVariant at(int index) const;
    // A value that is not a number or truth value, in place; the invalid QVariant otherwise.
    const QVariant& object(int index) const {
        return isObject(index) ? m_objectValues[rank(m_objects, index)] : none();
    }
    // A number or truth value read as QVariant::toLongLong() and toBool() would; 0 and false
    // without a value.
    qint64 integer(int index) const;
    bool boolean(int index) const;
    // An invalid `value` takes the property's value away.
    void set(int index, QVariant value);
    // Room for `objects` values that are not numbers and `scalars` that are, for a record filled
    // in one go.
    void reserve(int objects, int scalars);

private:
    enum class Kind : unsigned { longLong, integer, boolean, real };

    static const QVariant& none();
    static bool inRange(int index) { return unsigned(index) < unsigned(kMaxProperties); }
    static int rank(std::uint64_t mask, int index) {
        return std::popcount(mask & ((std::uint64_t(1) << index) - 1));
    }
    bool isObject(int index) const { return inRange(index) && (m_objects >> index) & 1u; }
    bool isScalar(int index) const { return inRange(index) && (m_scalars >> index) & 1u; }
    Kind kindOf(int index) const;
    void erase(int index);
    void insertObject(int index, QVariant value);
    void insertScalar(int index, Kind kind, qint64 bits);

    std::uint64_t m_objects = 0; // properties held as a QVariant
    std::uint64_t m_scalars = 0; // properties held as eight bytes
    std::uint64_t m_kindLow = 0; // the two bits of each scalar's Kind
    std::uint64_t m_kindHigh = 0;
    // At most kMaxProperties each.
    std::uint8_t m_size = 0;
    std::uint8_t m_objectCapacity = 0;
    std::uint8_t m_scalarCapacity = 0;
    std::unique_ptr<QVariant[]> m_objectValues; // in property order
    std::unique_ptr<qint64[]> m_scalarValues;   // in property order, their bits
};

} // namespace penwick
