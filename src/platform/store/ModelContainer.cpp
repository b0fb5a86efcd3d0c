#include "platform/store/ModelContainer.h"

#include "platform/store/ModelContext.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreError.h"
#include "platform/store/WalCheckpointer.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace penwick {

namespace {

QString quoted(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString sqlType(const PropertyDescription& p) {
    if (p.kind == PropertyDescription::Kind::ToOne) {
        return QStringLiteral("INTEGER");
    }
    switch (p.type) {
    case AttributeType::Text:
    case AttributeType::Uuid:
        return QStringLiteral("TEXT");
    case AttributeType::Integer:
    case AttributeType::Bool:
    case AttributeType::Date:
        return QStringLiteral("INTEGER");
    case AttributeType::Real:
        return QStringLiteral("REAL");
    case AttributeType::Bytes:
        return QStringLiteral("BLOB");
    }
    return {};
}

} // namespace

QString ModelContainer::tableName(const EntityDescription& entity) {
    return quoted(entity.name());
}

QString ModelContainer::columnName(const PropertyDescription& property) {
    return quoted(property.name);
}

ModelContainer::ModelContainer(Schema schema, ModelConfiguration configuration,
                               std::vector<SchemaMigration> migrations)
    : m_schema(std::move(schema)), m_configuration(std::move(configuration)) {
    if (!m_configuration.isStoredInMemoryOnly && m_configuration.path.isEmpty()) {
        throw StoreError(StoreError::OpenFailed, QStringLiteral("no store file given"));
    }
    try {
        if (!m_configuration.isStoredInMemoryOnly) {
            lockFile();
        }
        // The file is ours alone (lockFile()), so its connections need not lock it against
        // other processes for every transaction.
        m_database = std::make_unique<SqliteDatabase>(
            m_configuration.isStoredInMemoryOnly ? QString() : m_configuration.path,
            SqliteDatabase::Sharing::ThisProcess);
        open(migrations);
    } catch (...) {
        m_database.reset();
        if (m_lockFd >= 0) {
            // A file that is no store of ours is left as we found it, without a companion; the
            // lock goes while it is still held, so nobody takes the name meanwhile.
            if (m_createdLock && m_lockHeld) {
                ::unlink(QFile::encodeName(lockPath()).constData());
            }
            ::close(m_lockFd);
        }
        throw;
    }
    if (!m_configuration.isStoredInMemoryOnly) {
        m_checkpointer = std::make_unique<WalCheckpointer>(
            m_database->handle(), m_configuration.path,
            SqliteDatabase::vfsFor(SqliteDatabase::Sharing::ThisProcess));
    }
    m_mainContext = std::make_unique<ModelContext>(*this);
}

ModelContainer::~ModelContainer() {
    m_mainContext.reset();
    m_checkpointer.reset();
    m_database.reset();
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
    }
}

// The file belongs to this container until it closes. A second container over it, in this
// process or another, would number new rows from its own counters and overwrite or collide with
// ours; it fails to open instead, and the owner never waits on anyone. The lock is a flock() of a
// companion file rather than SQLite's exclusive locking mode, which would keep out the
// checkpointer's connection too; and not of the store file itself, as closing any descriptor of
// that file drops every lock SQLite holds on it in this process. SQLite's own lock for this
// process only (Sharing::ThisProcess) is no substitute: it makes a second opener fail only at
// its first read, and never keeps out a second container in this process.
QString ModelContainer::lockPath() const {
    return m_configuration.path + QStringLiteral("-lock");
}

void ModelContainer::lockFile() {
    const QByteArray native = QFile::encodeName(lockPath());
    m_lockFd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    m_createdLock = m_lockFd >= 0;
    if (!m_createdLock && errno == EEXIST) {
        m_lockFd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    }
    if (m_lockFd < 0) {
        throw StoreError(StoreError::OpenFailed, QString::fromLocal8Bit(std::strerror(errno)));
    }
    m_lockHeld = ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
    if (!m_lockHeld) {
        throw StoreError(StoreError::Busy, QStringLiteral("the store is open elsewhere"));
    }
}

void ModelContainer::open(const std::vector<SchemaMigration>& migrations) {
    SqliteDatabase& db = *m_database;
    if (!m_configuration.isStoredInMemoryOnly) {
        // Only the checkpointer shares the file, and a passive checkpoint keeps nobody waiting.
        db.exec(QStringLiteral("PRAGMA busy_timeout=500"));
        // A burst of writes can outrun the checkpointer and grow the log; once it starts over,
        // the file goes back to this size.
        db.exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(16 * 1024 * 1024));
    }
    // Nothing may be written before the file is known to be ours and not from a newer release.
    const int stored = int(db.scalarInt(QStringLiteral("PRAGMA user_version")));
    const int current = m_schema.version().storedValue();
    if (stored > current) {
        throw StoreError(
            StoreError::NewerStore,
            QStringLiteral("store version %1 is newer than %2").arg(stored).arg(current));
    }
    if (stored == 0 &&
        db.scalarInt(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")) > 0) {
        throw StoreError(StoreError::IncompatibleStore,
                         QStringLiteral("the file holds tables of another program"));
    }
    if (!m_configuration.isStoredInMemoryOnly) {
        SqliteStatement mode = db.prepare(QStringLiteral("PRAGMA journal_mode=WAL"));
        if (!mode.step() ||
            mode.columnText(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive)) {
            throw StoreError(StoreError::OpenFailed, QStringLiteral("write-ahead log unavailable"));
        }
    }
    // In WAL mode NORMAL keeps every committed transaction through a crash of the process; only
    // a power cut can lose the last few.
    db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    db.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));

    SqliteWriteTransaction transaction(db);
    if (stored > 0 && stored < current) {
        for (const SchemaMigration& step : migrations) {
            if (step.fromVersion >= stored && step.fromVersion < current && step.migrate) {
                step.migrate(db);
            }
        }
    }
    createLayout();
    if (stored != current) {
        db.exec(QStringLiteral("PRAGMA user_version=%1").arg(current));
    }
    transaction.commit();
}

void ModelContainer::createLayout() {
    SqliteDatabase& db = *m_database;
    for (const EntityDescription* entity : m_schema.entities()) {
        const QString table = tableName(*entity);
        QStringList columns{rowColumn() + QStringLiteral(" INTEGER PRIMARY KEY")};
        for (const PropertyDescription& p : entity->properties()) {
            if (p.hasColumn()) {
                columns << columnName(p) + QLatin1Char(' ') + sqlType(p);
            }
        }
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                    .arg(table, columns.join(QStringLiteral(", "))));

        // Properties added by a later release arrive as new columns; old rows read as the
        // declared default because their cells are NULL.
        QSet<QString> existing;
        {
            SqliteStatement info = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
            while (info.step()) {
                existing.insert(info.columnText(1));
            }
        }
        for (const PropertyDescription& p : entity->properties()) {
            if (p.hasColumn() && !existing.contains(p.name)) {
                db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                            .arg(table, columnName(p), sqlType(p)));
            }
        }

        int keyNumber = 0;
        for (const std::vector<int>& key : entity->uniqueKeys()) {
            QStringList keyColumns;
            for (int index : key) {
                keyColumns << columnName(entity->property(index));
            }
            db.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                        .arg(quoted(entity->name() + QStringLiteral("_unique_") +
                                    QString::number(keyNumber++)),
                             table, keyColumns.join(QStringLiteral(", "))));
        }
        for (const PropertyDescription& p : entity->properties()) {
            if (p.kind == PropertyDescription::Kind::ToOne) {
                db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                            .arg(quoted(entity->name() + QStringLiteral("_") + p.name), table,
                                 columnName(p)));
            }
        }
    }
}

qint64 ModelContainer::allocateRowId(const EntityDescription& entity) {
    auto found = m_lastRowIds.find(&entity);
    if (found == m_lastRowIds.end()) {
        const qint64 last =
            m_database->scalarInt(QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2")
                                      .arg(rowColumn(), tableName(entity)));
        found = m_lastRowIds.emplace(&entity, last).first;
    }
    return ++found->second;
}

} // namespace penwick
