#pragma once

#include <QVariant>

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
    // A copy holds the same values and room for as many as the original had room for: a record
    // made from its type's defaults fills the rest without growing.
    StoredValues(const StoredValues& other);
    StoredValues& operator=(const StoredValues& other);
    StoredValues(StoredValues&& other) noexcept;
    StoredValues& operator=(StoredValues&& other) noexcept;
    ~StoredValues();

    int size() const { return m_size; }
    bool has(int index) const { return inRange(index) && ((m_objects | m_scalars) >> index) & 1u; }
    // The value as it was set (a number or truth value of the same type).
    QVariant operator[](int index) const;
    // As operator[], and std::out_of_range for an index past the properties.
    QVariant at(int index) const;
    // A value that is not a number or truth value, in place; the invalid QVariant otherwise.
    const QVariant& object(int index) const {
        return isObject(index) ? objectValues()[rank(m_objects, index)] : none();
    }
    // A number or truth value read as QVariant::toLongLong() and toBool() would; 0 and false
    // without a value.
    qint64 integer(int index) const;
    bool boolean(int index) const;
    // As QVariant::toDouble() would; 0 without a value.
    double real(int index) const;
    // An invalid `value` takes the property's value away.
    void set(int index, QVariant value);
    // As set() with a QVariant of qint64, bool and double: what a number, a truth value and a
    // real read from the store become, without a QVariant made and looked at for each.
    void setInteger(int index, qint64 value);
    void setBoolean(int index, bool value);
    void setReal(int index, double value);
    // A value that is not a number or truth value, known to be valid.
    void setObject(int index, QVariant value);
    // Room for `objects` values that are not numbers and `scalars` that are, for a record filled
    // in one go.
    void reserve(int objects, int scalars);
    // For a record filled in one go, property by property upwards: each value goes after those
    // held, in room reserved, with nothing to rank or move. A place below one already held, or
    // without room left, is set as set() would.
    void fillInteger(int index, qint64 value) { fillScalar(index, Kind::longLong, value); }
    void fillBoolean(int index, bool value) { fillScalar(index, Kind::boolean, value ? 1 : 0); }
    void fillReal(int index, double value);
    void fillObject(int index, QVariant value);

private:
    enum class Kind : unsigned { longLong, integer, boolean, real };

    static const QVariant& none();
    static bool inRange(int index) { return unsigned(index) < unsigned(kMaxProperties); }
    // std::popcount is a call into the compiler's runtime on the baseline x86-64, and every
    // read and write ranks its place.
    static int count(std::uint64_t bits) {
        bits = bits - ((bits >> 1) & 0x5555555555555555u);
        bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
        bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
        return int((bits * 0x0101010101010101u) >> 56);
    }
    static int rank(std::uint64_t mask, int index) {
        return count(mask & ((std::uint64_t(1) << index) - 1));
    }
    bool isObject(int index) const { return inRange(index) && (m_objects >> index) & 1u; }
    bool isScalar(int index) const { return inRange(index) && (m_scalars >> index) & 1u; }
    Kind kindOf(int index) const;
    void erase(int index);
    void insertObject(int index, QVariant value);
    void insertScalar(int index, Kind kind, qint64 bits);
    void setScalar(int index, Kind kind, qint64 bits);
    void fillScalar(int index, Kind kind, qint64 bits) {
        const int held = count(m_scalars);
        if (!fillsUpwards(index) || held == m_scalarCapacity) {
            setScalar(index, kind, bits);
            return;
        }
        scalarValues()[held] = bits;
        const std::uint64_t bit = std::uint64_t(1) << index;
        m_scalars |= bit;
        const auto k = unsigned(kind);
        m_kindLow = (k & 1u) ? m_kindLow | bit : m_kindLow & ~bit;
        m_kindHigh = (k & 2u) ? m_kindHigh | bit : m_kindHigh & ~bit;
    }
    // Whether `index` is a place above every value held.
    bool fillsUpwards(int index) const {
        return index >= 0 && index < m_size && ((m_objects | m_scalars) >> index) == 0;
    }

    std::uint64_t m_objects = 0; // properties held as a QVariant
    std::uint64_t m_scalars = 0; // properties held as eight bytes
    std::uint64_t m_kindLow = 0; // the two bits of each scalar's Kind
    std::uint64_t m_kindHigh = 0;
    // At most kMaxProperties each.
    std::uint8_t m_size = 0;
    std::uint8_t m_objectCapacity = 0;
    std::uint8_t m_scalarCapacity = 0;
    // One allocation: m_objectCapacity QVariants, then m_scalarCapacity eight-byte values, each
    // kind in property order (a record read for a list costs one allocation less, and its bytes).
    void* m_block = nullptr;
    QVariant* objectValues() const { return static_cast<QVariant*>(m_block); }
    qint64* scalarValues() const {
        return reinterpret_cast<qint64*>(static_cast<QVariant*>(m_block) + m_objectCapacity);
    }
    // The block for `objects` and `scalars` values with the held ones moved over.
    void regrow(int objects, int scalars);
    void release();
};

} // namespace penwick
