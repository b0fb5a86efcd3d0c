#include "platform/store/StoredValues.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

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
      m_kindHigh(other.m_kindHigh), m_size(other.m_size) {
    if (other.m_objectCapacity + other.m_scalarCapacity == 0) {
        return;
    }
    m_block = ::operator new(std::size_t(other.m_objectCapacity) * sizeof(QVariant) +
                             std::size_t(other.m_scalarCapacity) * sizeof(qint64));
    m_objectCapacity = other.m_objectCapacity;
    m_scalarCapacity = other.m_scalarCapacity;
    const int held = count(m_objects);
    for (int i = 0; i < m_objectCapacity; ++i) {
        new (objectValues() + i) QVariant(i < held ? other.objectValues()[i] : QVariant());
    }
    std::memcpy(scalarValues(), other.scalarValues(),
                sizeof(qint64) * std::size_t(count(m_scalars)));
}

StoredValues& StoredValues::operator=(const StoredValues& other) {
    if (this != &other) {
        *this = StoredValues(other);
    }
    return *this;
}

StoredValues::StoredValues(StoredValues&& other) noexcept
    : m_objects(std::exchange(other.m_objects, 0)), m_scalars(std::exchange(other.m_scalars, 0)),
      m_kindLow(other.m_kindLow), m_kindHigh(other.m_kindHigh), m_size(other.m_size),
      m_objectCapacity(std::exchange(other.m_objectCapacity, 0)),
      m_scalarCapacity(std::exchange(other.m_scalarCapacity, 0)),
      m_block(std::exchange(other.m_block, nullptr)) {}

StoredValues& StoredValues::operator=(StoredValues&& other) noexcept {
    if (this != &other) {
        release();
        m_objects = std::exchange(other.m_objects, 0);
        m_scalars = std::exchange(other.m_scalars, 0);
        m_kindLow = other.m_kindLow;
        m_kindHigh = other.m_kindHigh;
        m_size = other.m_size;
        m_objectCapacity = std::exchange(other.m_objectCapacity, 0);
        m_scalarCapacity = std::exchange(other.m_scalarCapacity, 0);
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

StoredValues::~StoredValues() {
    release();
}

void StoredValues::release() {
    for (int i = 0; i < m_objectCapacity; ++i) {
        objectValues()[i].~QVariant();
    }
    ::operator delete(m_block);
    m_block = nullptr;
    m_objectCapacity = 0;
    m_scalarCapacity = 0;
}

void StoredValues::regrow(int objects, int scalars) {
    void* block = ::operator new(std::size_t(objects) * sizeof(QVariant) +
                                 std::size_t(scalars) * sizeof(qint64));
    auto* movedObjects = static_cast<QVariant*>(block);
    const int heldObjects = count(m_objects);
    for (int i = 0; i < objects; ++i) {
        new (movedObjects + i)
            QVariant(i < heldObjects ? std::move(objectValues()[i]) : QVariant());
    }
    std::memcpy(reinterpret_cast<qint64*>(movedObjects + objects), scalarValues(),
                sizeof(qint64) * std::size_t(count(m_scalars)));
    const std::uint64_t heldObjectBits = m_objects;
    const std::uint64_t heldScalarBits = m_scalars;
    release();
    m_block = block;
    m_objectCapacity = std::uint8_t(objects);
    m_scalarCapacity = std::uint8_t(scalars);
    m_objects = heldObjectBits;
    m_scalars = heldScalarBits;
}

const QVariant& StoredValues::none() {
    static const QVariant invalid;
    return invalid;
}

StoredValues::Kind StoredValues::kindOf(int index) const {
    return Kind(((m_kindLow >> index) & 1u) | (((m_kindHigh >> index) & 1u) << 1));
}

QVariant StoredValues::operator[](int index) const {
    if (isObject(index)) {
        return objectValues()[rank(m_objects, index)];
    }
    if (!isScalar(index)) {
        return {};
    }
    const qint64 bits = scalarValues()[rank(m_scalars, index)];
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
    const qint64 bits = scalarValues()[rank(m_scalars, index)];
    return kindOf(index) == Kind::real ? QVariant(fromBits<double>(bits)).toLongLong() : bits;
}

bool StoredValues::boolean(int index) const {
    if (!isScalar(index)) {
        return object(index).toBool();
    }
    const qint64 bits = scalarValues()[rank(m_scalars, index)];
    return kindOf(index) == Kind::real ? fromBits<double>(bits) != 0 : bits != 0;
}

double StoredValues::real(int index) const {
    if (!isScalar(index)) {
        return object(index).toDouble();
    }
    const qint64 bits = scalarValues()[rank(m_scalars, index)];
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
    if (objects > m_objectCapacity || scalars > m_scalarCapacity) {
        regrow(std::max(objects, int(m_objectCapacity)), std::max(scalars, int(m_scalarCapacity)));
    }
}

void StoredValues::erase(int index) {
    const std::uint64_t bit = std::uint64_t(1) << index;
    if (m_objects & bit) {
        const int at = rank(m_objects, index);
        const int held = count(m_objects);
        for (int i = at; i + 1 < held; ++i) {
            objectValues()[i] = std::move(objectValues()[i + 1]);
        }
        objectValues()[held - 1] = QVariant();
        m_objects &= ~bit;
    } else if (m_scalars & bit) {
        const int at = rank(m_scalars, index);
        const int held = count(m_scalars);
        for (int i = at; i + 1 < held; ++i) {
            scalarValues()[i] = scalarValues()[i + 1];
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
        objectValues()[i] = std::move(objectValues()[i - 1]);
    }
    objectValues()[at] = std::move(value);
    m_objects |= std::uint64_t(1) << index;
}

void StoredValues::insertScalar(int index, Kind kind, qint64 bits) {
    const int held = count(m_scalars);
    if (held == m_scalarCapacity) {
        reserve(m_objectCapacity, held + 4);
    }
    const int at = rank(m_scalars, index);
    for (int i = held; i > at; --i) {
        scalarValues()[i] = scalarValues()[i - 1];
    }
    scalarValues()[at] = bits;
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
        scalarValues()[rank(m_scalars, index)] = bits;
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
    objectValues()[held] = std::move(value);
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
        objectValues()[rank(m_objects, index)] = std::move(value);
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
