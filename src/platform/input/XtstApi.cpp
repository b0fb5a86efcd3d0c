#include "platform/input/XtstApi.h"

namespace penwick {

const XtstApi* XtstApi::find() {
    static SystemLibrary library(PENWICK_SONAME_XTST, SystemLibrary::Binding::ownFirst);
    static XtstApi api;
    static const bool found = PENWICK_FILL_SYSTEM_TABLE(api, library, PENWICK_XTST_FUNCTIONS);
    return found ? &api : nullptr;
}

const XtstApi& xtst() {
    return requiredSystemTable(XtstApi::find(), PENWICK_SONAME_XTST);
}

} // namespace penwick
