#pragma once

#include <QtGlobal>

namespace penwick {

// Every converter reads outside input (clipboard, imports, other applications). These caps bound
// what one conversion may cost before any work is done on the input. Embedded images are checked
// with the text layer's ImageLimits (platform/text/ImageLimits.h) before anything decodes them.
struct InterchangeLimits {
    static const qsizetype maxInputBytes; // raw bytes of one document
    static const int maxNestingDepth;     // element / list / quote nesting
};

} // namespace penwick
