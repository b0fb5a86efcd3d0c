#include "model/FloatVectorCodec.h"

#include <QtEndian>

#include <cstring>

namespace penwick {

static_assert(sizeof(float) == 4, "the blob holds IEEE-754 binary32 values");

QByteArray encodeFloatVector(const std::vector<float>& vector) {
    QByteArray blob(qsizetype(vector.size() * 4), Qt::Uninitialized);
    if (!vector.empty()) {
        // Whole-block copy; qToLittleEndian is a plain copy on little-endian hosts.
        qToLittleEndian<quint32>(vector.data(), qsizetype(vector.size()), blob.data());
    }
    return blob;
}

std::vector<float> decodeFloatVector(const QByteArray& blob) {
    if (blob.isEmpty() || blob.size() % 4 != 0) {
        return {};
    }
    std::vector<float> vector(std::size_t(blob.size() / 4));
    qFromLittleEndian<quint32>(blob.constData(), qsizetype(vector.size()), vector.data());
    return vector;
}

} // namespace penwick
