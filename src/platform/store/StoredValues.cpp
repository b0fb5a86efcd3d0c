#include "platform/store/StoredValues.h"

#include <stdexcept>

namespace penwick {

StoredValues::StoredValues(int count) : m_size(count) {
    if (count < 0 || count > kMaxProperties) {
        throw std::invalid_argument("too many properties for one record");
    }
}

const QVariant& StoredValues::none() {
    static const QVariant invalid;
    return invalid;
}

const QVariant& StoredValues::at(int index) const {
    if (index < 0 || index >= m_size) {
        throw std::out_of_range("no such property");
    }
    return (*this)[index];
}

void StoredValues::set(int index, QVariant value) {
    if (index < 0 || index >= m_size) {
        throw std::out_of_range("no such property");
    }
    const auto at = m_present.begin() + rank(index);
    const std::uint64_t bit = std::uint64_t(1) << index;
    if (!value.isValid()) {
        if (m_mask & bit) {
            m_present.erase(at);
            m_mask &= ~bit;
        }
    } else if (m_mask & bit) {
        *at = std::move(value);
    } else {
        m_present.insert(at, std::move(value));
        m_mask |= bit;
    }
}

} // namespace penwick
