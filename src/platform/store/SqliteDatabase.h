#pragma once

#include "platform/store/SqliteApi.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <string>
#include <vector>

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
    // Text already in UTF-8, copied into the statement's own buffer.
    void bindUtf8(int index, QByteArrayView utf8);
    // An empty array is bound as a zero-length blob, never as NULL.
    void bindBlob(int index, const QByteArray& value);

    // True while a row is available; throws StoreError on failure.
    bool step();
    // Steps to the end; for statements that return no rows.
    void run();
    // Makes the statement ready to run again. Bound values stay until bound anew; a caller that
    // runs it again binds every parameter, or clears them first.
    void reset();
    // Every parameter NULL again, as after prepare().
    void clearBindings();

    // One cell of the current row, read without SQLite's checks on every call. Valid until the
    // statement steps or resets.
    class Cell {
    public:
        Cell() = default;
        explicit Cell(sqlite3_value* value) : m_value(value) {}
        bool isNull() const;
        qint64 toInt() const;
        double toDouble() const;
        // Text as SQLite holds it (UTF-8), and data; views into SQLite's memory.
        QByteArrayView utf8() const;
        QByteArrayView bytes() const;

    private:
        sqlite3_value* m_value = nullptr;
    };

    // Column indices start at 0.
    Cell cell(int column) const { return Cell(value(column)); }
    sqlite3_value* value(int column) const;
    bool isNull(int column) const;
    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    // The cell's text as SQLite holds it (UTF-8), valid until the next step or reset.
    QByteArrayView columnUtf8(int column) const;
    QByteArray columnBlob(int column) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    void check(int rc, const char* what) {
        if (rc != SQLITE_OK) {
            fail(rc, what);
        }
    }
    [[noreturn]] void fail(int rc, const char* what);
    // The buffer for the UTF-8 of parameter `index`, the statement's buffers made first.
    std::string& textBuffer(int index);

    SqliteDatabase* m_db;
    sqlite3_stmt* m_stmt;
    // The UTF-8 of the text bound to each parameter, kept until the statement is reset or
    // bound anew; reused from one run to the next, so a statement run for many rows converts
    // text without allocating.
    std::vector<std::string> m_text;
};

// Called for every column of every row: inline, so a row costs SQLite's own calls.
inline void SqliteStatement::bindNull(int index) {
    check(sqlite().sqlite3_bind_null(m_stmt, index), "bind");
}

inline void SqliteStatement::bindInt(int index, qint64 value) {
    check(sqlite().sqlite3_bind_int64(m_stmt, index, value), "bind");
}

inline void SqliteStatement::bindDouble(int index, double value) {
    check(sqlite().sqlite3_bind_double(m_stmt, index, value), "bind");
}

inline sqlite3_value* SqliteStatement::value(int column) const {
    return sqlite().sqlite3_column_value(m_stmt, column);
}

inline bool SqliteStatement::Cell::isNull() const {
    return sqlite().sqlite3_value_type(m_value) == SQLITE_NULL;
}

inline qint64 SqliteStatement::Cell::toInt() const {
    return sqlite().sqlite3_value_int64(m_value);
}

inline double SqliteStatement::Cell::toDouble() const {
    return sqlite().sqlite3_value_double(m_value);
}

inline QByteArrayView SqliteStatement::Cell::utf8() const {
    const auto* text = reinterpret_cast<const char*>(sqlite().sqlite3_value_text(m_value));
    return QByteArrayView(text, sqlite().sqlite3_value_bytes(m_value));
}

inline QByteArrayView SqliteStatement::Cell::bytes() const {
    const auto* data = static_cast<const char*>(sqlite().sqlite3_value_blob(m_value));
    return QByteArrayView(data, sqlite().sqlite3_value_bytes(m_value));
}

// A thin RAII owner of one SQLite connection with a cache of prepared statements: the one SQLite
// wrapper of the program, for the model store and the embedded cloud backends alike. Failures are
// thrown as StoreError with SQLite's own description as the detail. A connection is used by one
// thread at a time.
class SqliteDatabase {
public:
    // The page cache of a connection to a file, in KB.
    static constexpr int kFileCacheKB = 256;

    // Who may open the file while this connection has it.
    enum class Sharing {
        // Any process, each transaction taking and releasing SQLite's file locks.
        AnyProcess,
        // Connections of this process only: the first lock on the file is kept until the last
        // connection closes, and the connections coordinate in memory, with the index of the
        // write-ahead log on the heap instead of a shared-memory file. A transaction then makes no
        // locking system calls; a save of one row made seven, contending for them with the
        // checkpointer's thread.
        ThisProcess,
    };

    // `path` empty opens a private in-memory database.
    explicit SqliteDatabase(const QString& path, Sharing sharing = Sharing::AnyProcess);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void exec(const QString& sql);
    // A statement from the cache, reset and with its bindings cleared.
    SqliteStatement prepare(const QString& sql);
    qint64 scalarInt(const QString& sql);
    QString lastErrorMessage() const;
    sqlite3* handle() const { return m_db; }

    // SQLite's name of the file system layer that gives `sharing`; null for its default. Every
    // connection of the process to one file must open it through the same layer.
    static const char* vfsFor(Sharing sharing);

private:
    // Finalizes the cached statements and closes the connection; safe on a null handle.
    void close();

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
