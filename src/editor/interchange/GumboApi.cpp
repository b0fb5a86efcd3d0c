#include "editor/interchange/GumboApi.h"

namespace penwick {

const GumboApi* GumboApi::find() {
    static SystemLibrary library(PENWICK_SONAME_GUMBO, SystemLibrary::Binding::ownFirst);
    static GumboApi api;
    static const bool found = PENWICK_FILL_SYSTEM_TABLE(api, library, PENWICK_GUMBO_FUNCTIONS);
    return found ? &api : nullptr;
}

const GumboApi& gumbo() {
    return requiredSystemTable(GumboApi::find(), PENWICK_SONAME_GUMBO);
}

} // namespace penwick
