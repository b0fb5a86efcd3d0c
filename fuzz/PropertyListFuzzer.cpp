// Feeds arbitrary bytes to the property-list reader of snippet exports. Beyond not crashing or
// looping, a list the reader accepts nests no deeper than its limit.
#include "templates/PropertyList.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxDepth = 16;

int depthOf(const penwick::PropertyListValue& value) {
    int deepest = 0;
    if (const auto* items = value.array()) {
        for (const auto& item : *items) {
            deepest = std::max(deepest, depthOf(item));
        }
        return deepest + 1;
    }
    if (const auto* entries = value.dictionary()) {
        for (const auto& entry : *entries) {
            deepest = std::max(deepest, depthOf(entry.value));
        }
        return deepest + 1;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    penwick::PropertyListReader::Limits limits;
    limits.maxBytes = 1 << 20;
    limits.maxDepth = kMaxDepth;
    if (const auto value = penwick::PropertyListReader::read(bytes, limits)) {
        if (depthOf(*value) > kMaxDepth) {
            std::fprintf(stderr, "nested deeper than the limit\n");
            std::abort();
        }
    }
    return 0;
}
