#pragma once

#include "foundation/Error.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace penwick::localsqlite {

// Thrown for any SQLite failure of the embedded cloud backends.
class SqliteError : public Error {
public:
    SqliteError(int code, QString message);
};

class Statement;

// One connection to the embedded backends' database file (or to memory when the path is empty).
// WAL journal, foreign keys on. Used from one thread.
class Connection {
public:
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const char* sql);
    Statement prepare(const char* sql);
    int userVersion();
    void setUserVersion(int version);
    sqlite3* handle() const { return m_db; }

    [[noreturn]] void fail(int code) const;

private:
    sqlite3* m_db = nullptr;
};

// A prepared statement; parameters are bound by 1-based index.
class Statement {
public:
    Statement(Connection& connection, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, const QString& text);
    Statement& bind(int index, const QByteArray& blob);
    Statement& bind(int index, qint64 value);
    // Steps once; true while a row is available.
    bool step();
    void run(); // steps to completion
    void reset();

    QString text(int column) const;
    QByteArray blob(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    Connection* m_connection;
    sqlite3_stmt* m_stmt = nullptr;
};

// Begins an immediate transaction; rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace penwick::localsqlite
