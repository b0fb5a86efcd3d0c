#pragma once

#include "FloorReport.h"

#include <cstdio>

namespace penwick::bench {

// Prints the unsaved-changes cases beside their floors, with their growth from 1k to 10k.
void printPendingGrowth(const Medians& medians, std::FILE* out);

} // namespace penwick::bench
