#include "editor/interchange/InterchangeLimits.h"

namespace penwick {

const qsizetype InterchangeLimits::maxInputBytes = 64 * 1024 * 1024;
const int InterchangeLimits::maxNestingDepth = 128;

ParsedHtml::Limits InterchangeLimits::htmlParseLimits() {
    ParsedHtml::Limits limits;
    limits.maxDepth = 4 * maxNestingDepth;
    return limits;
}

} // namespace penwick
