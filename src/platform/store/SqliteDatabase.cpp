#include "platform/store/SqliteDatabase.h"

#include "platform/store/StoreError.h"

#include <QFile>
#include <QStringEncoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace penwick {

namespace {

QString describe(sqlite3* db, int rc) {
    const char* message = db ? sqlite().sqlite3_errmsg(db) : sqlite().sqlite3_errstr(rc);
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(message)).arg(rc);
}

StoreError::Code codeFor(int rc) {
    if (rc == SQLITE_CONSTRAINT_UNIQUE) {
        return StoreError::KeyConflict;
    }
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return StoreError::IncompatibleStore;
    case SQLITE_READONLY:
        return StoreError::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreError::Busy;
    default:
        return StoreError::InvalidOperation;
    }
}

// The store holds the user's templates and e-mail address: nobody else on the computer may read
// it. SQLite gives its write-ahead log and shared-memory files the main file's mode, so the main
// file is created owner-only before SQLite first opens it. Files that an earlier version left
// readable by others are tightened; where that fails the store still opens.
void restrictToOwner(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray file = native + suffix;
        struct stat info {};
        if (::stat(file.constData(), &info) == 0 && (info.st_mode & 0077) != 0) {
            ::chmod(file.constData(), info.st_mode & 0700);
        }
    }
}

} // namespace

SqliteStatement::~SqliteStatement() {
    sqlite().sqlite3_reset(m_stmt);
    if (!m_text.empty()) {
        // The cached statement must not keep pointers into our buffers.
        sqlite().sqlite3_clear_bindings(m_stmt);
    }
}

void SqliteStatement::fail(int rc, const char* what) {
    throw StoreError(StoreError::InvalidOperation, QString::fromLatin1(what) +
                                                       QStringLiteral(": ") +
                                                       describe(m_db->handle(), rc));
}

std::string& SqliteStatement::textBuffer(int index) {
    if (m_text.empty()) {
        // Sized once: short text lives inside its std::string, so the buffers must never move.
        m_text.resize(std::size_t(sqlite().sqlite3_bind_parameter_count(m_stmt)));
    }
    if (index < 1 || std::size_t(index) > m_text.size()) {
        check(SQLITE_RANGE, "bind");
    }
    return m_text[std::size_t(index) - 1];
}

void SqliteStatement::bindUtf8(int index, QByteArrayView text) {
    std::string& utf8 = textBuffer(index);
    utf8.assign(text.data(), std::size_t(text.size()));
    check(sqlite().sqlite3_bind_text(m_stmt, index, utf8.data(), int(utf8.size()), SQLITE_STATIC),
          "bind");
}

void SqliteStatement::bindText(int index, const QString& value) {
    std::string& utf8 = textBuffer(index);
    // Most stored text is ASCII, which is its own UTF-8: copied across without the encoder's
    // set-up for every short title and id.
    const qsizetype size = value.size();
    const auto* text = reinterpret_cast<const char16_t*>(value.constData());
    utf8.resize(std::size_t(size));
    qsizetype ascii = 0;
    while (ascii < size && text[ascii] < 0x80) {
        utf8[std::size_t(ascii)] = char(text[ascii]);
        ++ascii;
    }
    if (ascii < size) {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        utf8.resize(std::size_t(encoder.requiredSpace(size)));
        char* end = encoder.appendToBuffer(utf8.data(), value);
        utf8.resize(std::size_t(end - utf8.data()));
    }
    // SQLITE_STATIC: the buffer outlives the run; std::string's data is never null, so the empty
    // text is bound as text, not as NULL.
    check(sqlite().sqlite3_bind_text(m_stmt, index, utf8.data(), int(utf8.size()), SQLITE_STATIC),
          "bind");
}

void SqliteStatement::bindBlob(int index, const QByteArray& value) {
    if (value.isEmpty()) {
        check(sqlite().sqlite3_bind_zeroblob(m_stmt, index, 0), "bind");
        return;
    }
    check(sqlite().sqlite3_bind_blob(m_stmt, index, value.constData(), value.size(),
                                     SQLITE_TRANSIENT),
          "bind");
}

bool SqliteStatement::step() {
    const int rc = sqlite().sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    const QString detail = describe(m_db->handle(), rc);
    sqlite().sqlite3_reset(m_stmt);
    throw StoreError(codeFor(rc), detail);
}

void SqliteStatement::run() {
    while (step()) {
    }
}

void SqliteStatement::reset() {
    sqlite().sqlite3_reset(m_stmt);
}

void SqliteStatement::clearBindings() {
    sqlite().sqlite3_clear_bindings(m_stmt);
}

bool SqliteStatement::isNull(int column) const {
    return sqlite().sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::columnInt(int column) const {
    return sqlite().sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::columnDouble(int column) const {
    return sqlite().sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite().sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite().sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView SqliteStatement::columnUtf8(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite().sqlite3_column_text(m_stmt, column));
    return QByteArrayView(text, sqlite().sqlite3_column_bytes(m_stmt, column));
}

QByteArray SqliteStatement::columnBlob(int column) const {
    const void* data = sqlite().sqlite3_column_blob(m_stmt, column);
    const int size = sqlite().sqlite3_column_bytes(m_stmt, column);
    if (!data || size == 0) {
        return QByteArray("", 0);
    }
    return QByteArray(static_cast<const char*>(data), size);
}

const char* SqliteDatabase::vfsFor(Sharing sharing) {
    // SQLite's Unix layer that locks a file for one process; a build without it shares the file.
    static const char* const processOnly =
        sqlite().sqlite3_vfs_find("unix-excl") ? "unix-excl" : nullptr;
    return sharing == Sharing::ThisProcess ? processOnly : nullptr;
}

SqliteDatabase::SqliteDatabase(const QString& path, Sharing sharing) {
    if (!path.isEmpty()) {
        restrictToOwner(path);
    }
    const QByteArray name = path.isEmpty() ? QByteArray(":memory:") : path.toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite().sqlite3_open_v2(name.constData(), &m_db, flags,
                                            path.isEmpty() ? nullptr : vfsFor(sharing));
    if (rc != SQLITE_OK) {
        const QString detail = describe(m_db, rc);
        close();
        throw StoreError(StoreError::OpenFailed, detail);
    }
    sqlite().sqlite3_extended_result_codes(m_db, 1);
    sqlite().sqlite3_busy_timeout(m_db, 5000);
    if (!path.isEmpty()) {
        // The program reads a file's rows once into its records and keeps those: SQLite's default
        // page cache (2 MB a connection) would hold a second copy of them all day. An in-memory
        // database lives in its cache and keeps the default.
        try {
            // The first statement reads the file: one that is not a database fails here, and no
            // destructor will close a connection whose constructor threw.
            exec(QStringLiteral("PRAGMA cache_size=-%1").arg(kFileCacheKB));
        } catch (...) {
            close();
            throw;
        }
    }
}

SqliteDatabase::~SqliteDatabase() {
    close();
}

void SqliteDatabase::close() {
    for (sqlite3_stmt* stmt : std::as_const(m_statements)) {
        sqlite().sqlite3_finalize(stmt);
    }
    m_statements.clear();
    // Every statement is in the cache, so none is left to make the close answer SQLITE_BUSY.
    sqlite().sqlite3_close(m_db);
    m_db = nullptr;
}

void SqliteDatabase::exec(const QString& sql) {
    char* error = nullptr;
    const int rc = sqlite().sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString detail =
            QStringLiteral("%1 (%2)")
                .arg(QString::fromUtf8(error ? error : sqlite().sqlite3_errstr(rc)))
                .arg(rc);
        sqlite().sqlite3_free(error);
        throw StoreError(codeFor(rc), detail);
    }
}

SqliteStatement SqliteDatabase::prepare(const QString& sql) {
    sqlite3_stmt* stmt = m_statements.value(sql);
    if (!stmt) {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite().sqlite3_prepare_v3(m_db, utf8.constData(), utf8.size(),
                                                   SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            throw StoreError(codeFor(rc), describe(m_db, rc) + QStringLiteral(" in ") + sql);
        }
        m_statements.insert(sql, stmt);
    }
    sqlite().sqlite3_reset(stmt);
    sqlite().sqlite3_clear_bindings(stmt);
    return SqliteStatement(*this, stmt);
}

qint64 SqliteDatabase::scalarInt(const QString& sql) {
    SqliteStatement stmt = prepare(sql);
    return stmt.step() ? stmt.columnInt(0) : 0;
}

QString SqliteDatabase::lastErrorMessage() const {
    return QString::fromUtf8(sqlite().sqlite3_errmsg(m_db));
}

// Prepared once and kept: a save of one record would otherwise compile both statements anew.
SqliteWriteTransaction::SqliteWriteTransaction(SqliteDatabase& db) : m_db(db) {
    m_db.prepare(QStringLiteral("BEGIN IMMEDIATE")).run();
}

SqliteWriteTransaction::~SqliteWriteTransaction() {
    if (m_open) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const StoreError&) {
            // SQLite may already have rolled back on its own after the failure.
        }
    }
}

void SqliteWriteTransaction::commit() {
    m_db.prepare(QStringLiteral("COMMIT")).run();
    m_open = false;
}

} // namespace penwick
