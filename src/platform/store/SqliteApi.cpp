#include "platform/store/SqliteApi.h"

namespace penwick {

namespace detail {

std::atomic<const SqliteApi*> g_sqliteApi{nullptr};

const SqliteApi& loadSqlite() {
    static SystemLibrary library(PENWICK_SONAME_SQLITE, SystemLibrary::Binding::ownFirst);
    static SqliteApi api;
    static const bool found = PENWICK_FILL_SYSTEM_TABLE(api, library, PENWICK_SQLITE_FUNCTIONS);
    const SqliteApi& table = requiredSystemTable(found ? &api : nullptr, PENWICK_SONAME_SQLITE);
    g_sqliteApi.store(&table, std::memory_order_release);
    return table;
}

} // namespace detail

} // namespace penwick
