#include "editor/interchange/GumboApi.h"

namespace penwick {

const GumboApi* GumboApi::find() {
    static const GumboApi* const table = [] {
        static SystemLibrary lib(PENWICK_SONAME_GUMBO);
        static GumboApi api;
        PENWICK_GUMBO_FUNCTIONS(PENWICK_FIND_SYSTEM_FUNCTION)
        return lib.complete() ? &api : nullptr;
    }();
    return table;
}

const GumboApi& gumbo() {
    return requiredSystemTable(GumboApi::find(), PENWICK_SONAME_GUMBO);
}

} // namespace penwick
