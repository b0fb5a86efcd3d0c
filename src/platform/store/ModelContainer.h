#pragma once

#include "platform/store/Schema.h"

#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace penwick {

class ModelContext;
class SqliteDatabase;
class WalCheckpointer;

// Where a container keeps its records: a file, or memory only (gone when the process ends).
struct ModelConfiguration {
    static ModelConfiguration file(QString path, bool allowsSave = true) {
        return {std::move(path), false, allowsSave};
    }
    static ModelConfiguration inMemory(bool allowsSave = true) { return {{}, true, allowsSave}; }

    QString path;
    bool isStoredInMemoryOnly = false;
    bool allowsSave = true;
};

// A step that upgrades a store file written under an older schema version. Steps run in order,
// inside the opening transaction, for every stored version at or above `fromVersion`. Added
// record types and added properties need no step: the container creates them.
struct SchemaMigration {
    int fromVersion = 0;
    std::function<void(SqliteDatabase&)> migrate;
};

// The opened store: the schema, its configuration and the main context. Opening a file enables
// write-ahead logging, creates what the schema adds and records the schema version, all before the
// first record is read. A file that is no store of ours, or that a newer release wrote, is left
// exactly as it is and the constructor throws StoreError; so does a file another container
// holds open, as a container keeps its file to itself until it is destroyed.
class ModelContainer {
public:
    ModelContainer(Schema schema, ModelConfiguration configuration,
                   std::vector<SchemaMigration> migrations = {});
    ~ModelContainer();
    ModelContainer(const ModelContainer&) = delete;
    ModelContainer& operator=(const ModelContainer&) = delete;

    const Schema& schema() const { return m_schema; }
    const ModelConfiguration& configuration() const { return m_configuration; }
    // The context of the main thread, which every store and service of the program uses.
    ModelContext& mainContext() { return *m_mainContext; }

    SqliteDatabase& database() { return *m_database; }
    // The thread that checkpoints the write-ahead log of a file; none in memory.
    WalCheckpointer* checkpointer() { return m_checkpointer.get(); }
    // A fresh row for a new record; rows are never reused within a run.
    qint64 allocateRowId(const EntityDescription& entity);

    static QString tableName(const EntityDescription& entity);
    static QString columnName(const PropertyDescription& property);
    static QString rowColumn() { return QStringLiteral("\"_pk\""); }

private:
    void open(const std::vector<SchemaMigration>& migrations);
    void createLayout();
    QString lockPath() const;
    void lockFile();

    Schema m_schema;
    ModelConfiguration m_configuration;
    // Held on the file for the container's life; -1 in memory.
    int m_lockFd = -1;
    bool m_createdLock = false;
    bool m_lockHeld = false;
    std::unique_ptr<SqliteDatabase> m_database;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    std::unique_ptr<ModelContext> m_mainContext;
    std::unordered_map<const EntityDescription*, qint64> m_lastRowIds;
};

} // namespace penwick
