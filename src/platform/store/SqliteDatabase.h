#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace penwick {

class SqliteDatabase;

// One prepared statement. Statements are cached by the database and reset after each use, so a
// caller binds, steps and reads, then lets go.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, sqlite3_stmt* stmt) : m_db(&db), m_stmt(stmt) {}
    // Resets the cached statement so it holds no read lock once the caller is done.
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binding indices start at 1, as in SQLite.
    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString& value);
    // An empty array is bound as a zero-length blob, never as NULL.
    void bindBlob(int index, const QByteArray& value);

    // True while a row is available; throws StoreError on failure.
    bool step();
    // Steps to the end; for statements that return no rows.
    void run();

    // Column indices start at 0.
    bool isNull(int column) const;
    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    void check(int rc, const char* what);

    SqliteDatabase* m_db;
    sqlite3_stmt* m_stmt;
};

// A thin RAII owner of one SQLite connection with a cache of prepared statements: the one SQLite
// wrapper of the program, for the model store and the embedded cloud backends alike. Failures are
// thrown as StoreError with SQLite's own description as the detail. A connection is used by one
// thread at a time.
class SqliteDatabase {
public:
    // `path` empty opens a private in-memory database.
    explicit SqliteDatabase(const QString& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void exec(const QString& sql);
    // A statement from the cache, reset and with its bindings cleared.
    SqliteStatement prepare(const QString& sql);
    qint64 scalarInt(const QString& sql);
    QString lastErrorMessage() const;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
};

// A write transaction: takes the database's write lock at once (BEGIN IMMEDIATE, so it never
// fails midway for want of it) and rolls back unless commit() is called, so an exception on the
// way leaves the database as it was.
class SqliteWriteTransaction {
public:
    explicit SqliteWriteTransaction(SqliteDatabase& db);
    ~SqliteWriteTransaction();
    void commit();

private:
    SqliteDatabase& m_db;
    bool m_open = true;
};

} // namespace penwick
