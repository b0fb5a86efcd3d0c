#pragma once

#include <QByteArray>

#include <vector>

namespace penwick {

// The blob of an embedding row: 32-bit floats, 4 bytes each, little-endian, no header. Pure and
// safe from any thread.
QByteArray encodeFloatVector(const std::vector<float>& vector);
// A blob whose length is not a whole number of elements reads as an empty vector.
std::vector<float> decodeFloatVector(const QByteArray& blob);

} // namespace penwick
