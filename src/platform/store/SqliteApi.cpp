#include "platform/store/SqliteApi.h"

namespace penwick {

const SqliteApi& sqlite() {
    static SystemLibrary library(PENWICK_SONAME_SQLITE, SystemLibrary::Binding::ownFirst);
    static SqliteApi api;
    static const bool found = PENWICK_FILL_SYSTEM_TABLE(api, library, PENWICK_SQLITE_FUNCTIONS);
    return requiredSystemTable(found ? &api : nullptr, PENWICK_SONAME_SQLITE);
}

} // namespace penwick
