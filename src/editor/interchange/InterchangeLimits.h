#pragma once

#include "editor/interchange/ParsedHtml.h"

#include <QtGlobal>

namespace penwick {

// Every converter reads outside input (clipboard, imports, other applications). These caps bound
// what one conversion may cost before any work is done on the input. Embedded images are checked
// with the text layer's ImageLimits (platform/text/ImageLimits.h) before anything decodes them.
struct InterchangeLimits {
    static const qsizetype maxInputBytes; // raw bytes of one document
    static const int maxNestingDepth;     // element / list / quote nesting
    // What one HTML document may cost the parser; every reader of outside HTML parses within
    // the same limits, so a document one of them takes the others take too.
    static ParsedHtml::Limits htmlParseLimits();
};

} // namespace penwick
