#pragma once

#include <cstddef>

namespace penwick::bench {

// The fairest floor for a top-k scan: one dot product per row, best kept, no norms and no
// ranking, compiled to the vector units of the machine it runs on.
float plainBestDot(const float* query, const float* rows, std::size_t count, std::size_t dimension);

} // namespace penwick::bench
