#pragma once

#include <QVariant>

#include <bit>
#include <cstdint>
#include <vector>

namespace penwick {

// The values of one record's properties, keeping only those that have one. A record's relations
// and most of its optional properties have none, and a QVariant held for each of them cost a
// template more memory than its text. A property without a value reads as the invalid QVariant.
class StoredValues {
public:
    static constexpr int kMaxProperties = 64;

    // `count` properties (at most kMaxProperties), none with a value.
    explicit StoredValues(int count = 0);

    int size() const { return m_size; }
    const QVariant& operator[](int index) const {
        return has(index) ? m_present[std::size_t(rank(index))] : none();
    }
    // As operator[], and std::out_of_range for an index past the properties.
    const QVariant& at(int index) const;
    // An invalid `value` takes the property's value away.
    void set(int index, QVariant value);
    // Room for `count` values: a record filled in one go takes no more than it needs.
    void reserve(int count) { m_present.reserve(std::size_t(count)); }

private:
    static const QVariant& none();
    bool has(int index) const { return unsigned(index) < 64u && (m_mask >> index) & 1u; }
    int rank(int index) const { return std::popcount(m_mask & ((std::uint64_t(1) << index) - 1)); }

    std::uint64_t m_mask = 0;
    int m_size = 0;
    std::vector<QVariant> m_present; // in property order
};

} // namespace penwick
