#include "platform/store/SqliteApi.h"

namespace penwick {

const SqliteApi& sqlite() {
    static const SqliteApi* const table = [] {
        static SystemLibrary lib(PENWICK_SONAME_SQLITE);
        static SqliteApi api;
        PENWICK_SQLITE_FUNCTIONS(PENWICK_FIND_SYSTEM_FUNCTION)
        return lib.complete() ? &api : nullptr;
    }();
    return requiredSystemTable(table, PENWICK_SONAME_SQLITE);
}

} // namespace penwick
