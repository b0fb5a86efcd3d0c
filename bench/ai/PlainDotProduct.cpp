#include "PlainDotProduct.h"

namespace penwick::bench {

float plainBestDot(const float* query, const float* rows, std::size_t count,
                   std::size_t dimension) {
    float best = -1e30f;
    for (std::size_t r = 0; r < count; ++r) {
        const float* row = rows + r * dimension;
        float sum = 0;
        // The sum may be taken in any order, so the compiler keeps it in vector lanes.
#pragma omp simd reduction(+ : sum)
        for (std::size_t i = 0; i < dimension; ++i) {
            sum += query[i] * row[i];
        }
        best = sum > best ? sum : best;
    }
    return best;
}

} // namespace penwick::bench
