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

StoredValues::StoredValues(const StoredValues& other)
    : m_objects(other.m_objects), m_scalars(other.m_scalars), m_kindLow(other.m_kindLow),
      m_kindHigh(other.m_kindHigh), m_size(other.m_size), m_objectCapacity(other.m_objectCapacity),
      m_scalarCapacity(other.m_scalarCapacity) {
    if (m_objectCapacity > 0) {
        m_objectValues = std::make_unique<QVariant[]>(m_objectCapacity);
        const int held = count(m_objects);
        for (int i = 0; i < held; ++i) {
            m_objectValues[i] = other.m_objectValues[i];
        }
    }
    if (m_scalarCapacity > 0) {
        m_scalarValues = std::make_unique<qint64[]>(m_scalarCapacity);
        std::memcpy(m_scalarValues.get(), other.m_scalarValues.get(),
                    sizeof(qint64) * std::size_t(count(m_scalars)));
    }
}

StoredValues& StoredValues::operator=(const StoredValues& other) {
    if (this != &other) {
        *this = StoredValues(other);
    }
    return *this;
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

double StoredValues::real(int index) const {
    if (!isScalar(index)) {
        return object(index).toDouble();
    }
    const qint64 bits = m_scalarValues[rank(m_scalars, index)];
    switch (kindOf(index)) {
    case Kind::real:
        return fromBits<double>(bits);
    case Kind::boolean:
        return bits != 0 ? 1.0 : 0.0;
    case Kind::longLong:
    case Kind::integer:
        break;
    }
    return double(bits);
}

void StoredValues::reserve(int objects, int scalars) {
    objects = std::min(objects, int(kMaxProperties));
    scalars = std::min(scalars, int(kMaxProperties));
    if (objects > m_objectCapacity) {
        auto grown = std::make_unique<QVariant[]>(std::size_t(objects));
        const int held = count(m_objects);
        for (int i = 0; i < held; ++i) {
            grown[i] = std::move(m_objectValues[i]);
        }
        m_objectValues = std::move(grown);
        m_objectCapacity = std::uint8_t(objects);
    }
    if (scalars > m_scalarCapacity) {
        auto grown = std::make_unique<qint64[]>(std::size_t(scalars));
        const int held = count(m_scalars);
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
        const int held = count(m_objects);
        for (int i = at; i + 1 < held; ++i) {
            m_objectValues[i] = std::move(m_objectValues[i + 1]);
        }
        m_objectValues[held - 1] = QVariant();
        m_objects &= ~bit;
    } else if (m_scalars & bit) {
        const int at = rank(m_scalars, index);
        const int held = count(m_scalars);
        for (int i = at; i + 1 < held; ++i) {
            m_scalarValues[i] = m_scalarValues[i + 1];
        }
        m_scalars &= ~bit;
    }
}

void StoredValues::insertObject(int index, QVariant value) {
    const int held = count(m_objects);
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
    const int held = count(m_scalars);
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

void StoredValues::setScalar(int index, Kind kind, qint64 bits) {
    if (index < 0 || index >= m_size) {
        throw std::out_of_range("no such property");
    }
    if (isScalar(index)) {
        // In place: the kind's two bits are rewritten, the others stay where they are.
        m_scalarValues[rank(m_scalars, index)] = bits;
        const std::uint64_t bit = std::uint64_t(1) << index;
        const auto k = unsigned(kind);
        m_kindLow = (k & 1u) ? m_kindLow | bit : m_kindLow & ~bit;
        m_kindHigh = (k & 2u) ? m_kindHigh | bit : m_kindHigh & ~bit;
        return;
    }
    erase(index);
    insertScalar(index, kind, bits);
}

void StoredValues::fillReal(int index, double value) {
    fillScalar(index, Kind::real, toBits(value));
}

void StoredValues::fillObject(int index, QVariant value) {
    const int held = count(m_objects);
    if (!fillsUpwards(index) || held == m_objectCapacity) {
        setObject(index, std::move(value));
        return;
    }
    m_objectValues[held] = std::move(value);
    m_objects |= std::uint64_t(1) << index;
}

void StoredValues::setInteger(int index, qint64 value) {
    setScalar(index, Kind::longLong, value);
}

void StoredValues::setBoolean(int index, bool value) {
    setScalar(index, Kind::boolean, value ? 1 : 0);
}

void StoredValues::setReal(int index, double value) {
    setScalar(index, Kind::real, toBits(value));
}

void StoredValues::setObject(int index, QVariant value) {
    if (index < 0 || index >= m_size) {
        throw std::out_of_range("no such property");
    }
    if (isObject(index)) {
        m_objectValues[rank(m_objects, index)] = std::move(value);
        return;
    }
    erase(index);
    insertObject(index, std::move(value));
}

void StoredValues::set(int index, QVariant value) {
    if (index < 0 || index >= m_size) {
        throw std::out_of_range("no such property");
    }
    if (!value.isValid()) {
        erase(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        setScalar(index, Kind::longLong, value.toLongLong());
        return;
    case QMetaType::Int:
        setScalar(index, Kind::integer, value.toInt());
        return;
    case QMetaType::Bool:
        setScalar(index, Kind::boolean, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Double:
        setScalar(index, Kind::real, toBits(value.toDouble()));
        return;
    default:
        setObject(index, std::move(value));
        return;
    }
}

} // namespace penwick
