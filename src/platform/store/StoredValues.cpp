#include "platform/store/StoredValues.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace penwick {

namespace {

template <typename T> T fromBits(qint64 bits) {
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

template <typename T> qint64 toBits(T value) {
    qint64 bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

} // namespace

StoredValues::StoredValues(int count) {
    if (count < 0 || count > kMaxProperties) {
        throw std::invalid_argument("too many properties for one record");
    }
    m_size = std::uint8_t(count);
}

StoredValues::~StoredValues() = default;

const QVariant& StoredValues::none() {
    static const QVariant invalid;
    return invalid;
}

StoredValues::Kind StoredValues::kindOf(int index) const {
    return Kind(((m_kindLow >> index) & 1u) | (((m_kindHigh >> index) & 1u) << 1));
}

QVariant StoredValues::operator[](int index) const {
    if (isObject(index)) {
        return m_objectValues[rank(m_objects, index)];
    }
    if (!isScalar(index)) {
        return {};
    }
    const qint64 bits = m_scalarValues[rank(m_scalars, index)];
    switch (kindOf(index)) {
    case Kind::longLong:
        return QVariant(qlonglong(bits));
    case Kind::integer:
        return QVariant(int(bits));
    case Kind::boolean:
        return QVariant(bits != 0);
    case Kind::real:
        return QVariant(fromBits<double>(bits));
    }
    return {};
}

QVariant StoredValues::at(int index) const {
    if (index < 0 || index >= m_size) {
        throw std::out_of_range("no such property");
    }
    return (*this)[index];
}

qint64 StoredValues::integer(int index) const {
    if (!isScalar(index)) {
        return object(index).toLongLong();
    }
    const qint64 bits = m_scalarValues[rank(m_scalars, index)];
    return kindOf(index) == Kind::real ? QVariant(fromBits<double>(bits)).toLongLong() : bits;
}

bool StoredValues::boolean(int index) const {
    if (!isScalar(index)) {
        return object(index).toBool();
    }
    const qint64 bits = m_scalarValues[rank(m_scalars, index)];
    return kindOf(index) == Kind::real ? fromBits<double>(bits) != 0 : bits != 0;
}

void StoredValues::reserve(int objects, int scalars) {
    objects = std::min(objects, int(kMaxProperties));
    scalars = std::min(scalars, int(kMaxProperties));
    if (objects > m_objectCapacity) {
        auto grown = std::make_unique<QVariant[]>(std::size_t(objects));
        const int held = std::popcount(m_objects);
        for (int i = 0; i < held; ++i) {
            grown[i] = std::move(m_objectValues[i]);
        }
        m_objectValues = std::move(grown);
        m_objectCapacity = std::uint8_t(objects);
    }
    if (scalars > m_scalarCapacity) {
        auto grown = std::make_unique<qint64[]>(std::size_t(scalars));
        const int held = std::popcount(m_scalars);
        for (int i = 0; i < held; ++i) {
            grown[i] = m_scalarValues[i];
        }
        m_scalarValues = std::move(grown);
        m_scalarCapacity = std::uint8_t(scalars);
    }
}

void StoredValues::erase(int index) {
    const std::uint64_t bit = std::uint64_t(1) << index;
    if (m_objects & bit) {
        const int at = rank(m_objects, index);
        const int held = std::popcount(m_objects);
        for (int i = at; i + 1 < held; ++i) {
            m_objectValues[i] = std::move(m_objectValues[i + 1]);
        }
        m_objectValues[held - 1] = QVariant();
        m_objects &= ~bit;
    } else if (m_scalars & bit) {
        const int at = rank(m_scalars, index);
        const int held = std::popcount(m_scalars);
        for (int i = at; i + 1 < held; ++i) {
            m_scalarValues[i] = m_scalarValues[i + 1];
        }
        m_scalars &= ~bit;
    }
}

void StoredValues::insertObject(int index, QVariant value) {
    const int held = std::popcount(m_objects);
    if (held == m_objectCapacity) {
        reserve(held + 4, m_scalarCapacity);
    }
    const int at = rank(m_objects, index);
    for (int i = held; i > at; --i) {
        m_objectValues[i] = std::move(m_objectValues[i - 1]);
    }
    m_objectValues[at] = std::move(value);
    m_objects |= std::uint64_t(1) << index;
}

void StoredValues::insertScalar(int index, Kind kind, qint64 bits) {
    const int held = std::popcount(m_scalars);
    if (held == m_scalarCapacity) {
        reserve(m_objectCapacity, held + 4);
    }
    const int at = rank(m_scalars, index);
    for (int i = held; i > at; --i) {
        m_scalarValues[i] = m_scalarValues[i - 1];
    }
    m_scalarValues[at] = bits;
    const std::uint64_t bit = std::uint64_t(1) << index;
    m_scalars |= bit;
    const auto k = unsigned(kind);
    m_kindLow = (k & 1u) ? m_kindLow | bit : m_kindLow & ~bit;
    m_kindHigh = (k & 2u) ? m_kindHigh | bit : m_kindHigh & ~bit;
}

void StoredValues::set(int index, QVariant value) {
    if (index < 0 || index >= m_size) {
        throw std::out_of_range("no such property");
    }
    if (isObject(index) && value.isValid() &&
        value.metaType() == m_objectValues[rank(m_objects, index)].metaType()) {
        m_objectValues[rank(m_objects, index)] = std::move(value);
        return;
    }
    erase(index);
    if (!value.isValid()) {
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        insertScalar(index, Kind::longLong, value.toLongLong());
        return;
    case QMetaType::Int:
        insertScalar(index, Kind::integer, value.toInt());
        return;
    case QMetaType::Bool:
        insertScalar(index, Kind::boolean, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Double:
        insertScalar(index, Kind::real, toBits(value.toDouble()));
        return;
    default:
        insertObject(index, std::move(value));
        return;
    }
}

} // namespace penwick
