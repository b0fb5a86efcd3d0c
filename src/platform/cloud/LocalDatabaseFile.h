#pragma once

#include <QString>

#include <memory>

namespace penwick {

class SqliteDatabase;

// Opens the SQLite file of an embedded backend, or a private in-memory database when `path` is
// empty. These files hold password hashes, sessions and the user's documents: a missing folder is
// created owner-only, the file is owner-only (or the open fails), and a file on disk keeps a
// write-ahead log. Foreign keys are enforced. Throws StoreError.
std::unique_ptr<SqliteDatabase> openLocalDatabase(const QString& path);

} // namespace penwick
