#pragma once

#include "foundation/SystemLibrary.h"

#include <gumbo.h>

namespace penwick {

// gumbo, opened on first use: only HTML coming in from outside needs it.
#define PENWICK_GUMBO_FUNCTIONS(F)                                                                 \
    F(gumbo_parse_with_options)                                                                    \
    F(gumbo_get_attribute)                                                                         \
    F(kGumboDefaultOptions)

struct GumboApi {
    PENWICK_GUMBO_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)

    // Null when the system lacks gumbo: then no HTML is parsed.
    static const GumboApi* find();
};

// The table, once a parse has found it there (every parsed document's readers).
const GumboApi& gumbo();

} // namespace penwick
