#pragma once

#include "foundation/SystemLibrary.h"

#include <sqlite3.h>

#include <atomic>

namespace penwick {

// The SQLite functions the store calls, from the system's library opened on first use.
#define PENWICK_SQLITE_FUNCTIONS(F)                                                                \
    F(sqlite3_bind_blob)                                                                           \
    F(sqlite3_bind_double)                                                                         \
    F(sqlite3_bind_int64)                                                                          \
    F(sqlite3_bind_null)                                                                           \
    F(sqlite3_bind_parameter_count)                                                                \
    F(sqlite3_bind_text)                                                                           \
    F(sqlite3_bind_zeroblob)                                                                       \
    F(sqlite3_busy_timeout)                                                                        \
    F(sqlite3_clear_bindings)                                                                      \
    F(sqlite3_close)                                                                               \
    F(sqlite3_column_blob)                                                                         \
    F(sqlite3_column_bytes)                                                                        \
    F(sqlite3_column_double)                                                                       \
    F(sqlite3_column_int64)                                                                        \
    F(sqlite3_column_text)                                                                         \
    F(sqlite3_column_type)                                                                         \
    F(sqlite3_column_value)                                                                        \
    F(sqlite3_errmsg)                                                                              \
    F(sqlite3_errstr)                                                                              \
    F(sqlite3_exec)                                                                                \
    F(sqlite3_extended_result_codes)                                                               \
    F(sqlite3_finalize)                                                                            \
    F(sqlite3_free)                                                                                \
    F(sqlite3_open_v2)                                                                             \
    F(sqlite3_prepare_v3)                                                                          \
    F(sqlite3_reset)                                                                               \
    F(sqlite3_step)                                                                                \
    F(sqlite3_value_blob)                                                                          \
    F(sqlite3_value_bytes)                                                                         \
    F(sqlite3_value_double)                                                                        \
    F(sqlite3_value_int64)                                                                         \
    F(sqlite3_value_text)                                                                          \
    F(sqlite3_value_type)                                                                          \
    F(sqlite3_vfs_find)                                                                            \
    F(sqlite3_wal_autocheckpoint)                                                                  \
    F(sqlite3_wal_checkpoint_v2)                                                                   \
    F(sqlite3_wal_hook)

struct SqliteApi {
    PENWICK_SQLITE_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)
};

namespace detail {
// Set once the table is filled; read on every call into SQLite, so a row's dozens of calls
// test one pointer instead of the function-local statics behind it.
extern std::atomic<const SqliteApi*> g_sqliteApi;
const SqliteApi& loadSqlite();
} // namespace detail

// The table; the program cannot keep its library without it, so a system without SQLite ends
// the program at the first call (the start makes it, openSystemLibrariesAhead).
inline const SqliteApi& sqlite() {
    const SqliteApi* api = detail::g_sqliteApi.load(std::memory_order_acquire);
    return api ? *api : detail::loadSqlite();
}

} // namespace penwick
