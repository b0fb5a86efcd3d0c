#include "platform/input/XtstApi.h"

namespace penwick {

const XtstApi* XtstApi::find() {
    static const XtstApi* const table = [] {
        static SystemLibrary lib(PENWICK_SONAME_XTST);
        static XtstApi api;
        PENWICK_XTST_FUNCTIONS(PENWICK_FIND_SYSTEM_FUNCTION)
        return lib.complete() ? &api : nullptr;
    }();
    return table;
}

const XtstApi& xtst() {
    return requiredSystemTable(XtstApi::find(), PENWICK_SONAME_XTST);
}

} // namespace penwick
