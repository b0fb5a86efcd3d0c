#pragma once

#include "platform/store/FetchDescriptor.h"
#include "platform/store/PersistentModel.h"
#include "platform/store/StoreValue.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace penwick {

class ModelContainer;

// The working set of records over one container: insert, delete, fetch and save. Each stored row
// is one object per context, so records compare by identity. Changes stay in memory, where fetches
// already see them, until save() writes them all in one transaction.
class ModelContext {
public:
    explicit ModelContext(ModelContainer& container);
    ~ModelContext();
    ModelContext(const ModelContext&) = delete;
    ModelContext& operator=(const ModelContext&) = delete;

    ModelContainer& container() { return m_container; }

    // Inserts `record` together with the unsaved records it relates to. When a stored or inserted
    // record already holds one of its unique keys, that record takes the new values instead and
    // is returned; otherwise `record` itself is. Keep using the returned record.
    template <typename T> std::shared_ptr<T> insert(const std::shared_ptr<T>& record) {
        return std::static_pointer_cast<T>(insertRecord(record));
    }
    std::shared_ptr<PersistentModel> insertRecord(const std::shared_ptr<PersistentModel>& record);

    // Deletes `record` and applies the delete rules of its relations: members of a cascading
    // relation are deleted with it, and it leaves the to-many side of every relation it is in.
    void remove(const std::shared_ptr<PersistentModel>& record);

    template <typename T>
    std::vector<std::shared_ptr<T>> fetch(const FetchDescriptor& descriptor = {}) {
        auto records = fetchRecords(T::entityDescription(), descriptor);
        std::vector<std::shared_ptr<T>> out;
        out.reserve(records.size());
        for (auto& record : records) {
            out.push_back(std::static_pointer_cast<T>(std::move(record)));
        }
        return out;
    }
    // Throws StoreError when the store cannot be read or the descriptor names no attribute.
    std::vector<std::shared_ptr<PersistentModel>> fetchRecords(const EntityDescription& entity,
                                                               const FetchDescriptor& descriptor);
    qint64 fetchCount(const EntityDescription& entity, const FetchDescriptor& descriptor = {});

    // The record with this identifier, or null when there is none.
    std::shared_ptr<PersistentModel> record(const PersistentIdentifier& id);

    // What the saves wrote, for a reader that keeps something made from records up to date
    // instead of making it again: each save that succeeds adds the records it inserted, changed
    // or deleted. The reader keeps the count it has seen and asks for what came after it.
    std::uint64_t savedRecordCount() const { return m_journalEnd; }
    // The records of `entity` the saves wrote after the first `since`, each once, oldest first;
    // none when those are no longer kept (more than kJournalRecords since), and the reader
    // reads everything again.
    std::optional<std::vector<std::shared_ptr<PersistentModel>>>
    savedSince(std::uint64_t since, const EntityDescription& entity) const;
    static constexpr std::size_t kJournalRecords = 4096;

    bool hasChanges() const;
    // Writes every change in one transaction. On failure nothing is written, the changes stay
    // pending and StoreError is thrown, with one exception: a change that gives a record a
    // unique key another record holds could never be written, so that change is undone (a
    // stored record takes back its stored key, a new record is taken out of the context), and
    // the next save goes through. Where two changes take the same key, the first one keeps it.
    void save();

private:
    friend class PersistentModel;

    // By row. Hashed: a fetch looks up every row it reads, and walking a search tree for each took
    // a quarter of the time a record took to build outside SQLite's own calls.
    using Registry = std::unordered_map<qint64, std::shared_ptr<PersistentModel>>;
    struct EntitySql {
        QString select;
        QString insert;
        // By the columns they write (the properties' bits).
        std::unordered_map<std::uint64_t, QString> updates;
    };
    const EntitySql& sqlFor(const EntityDescription& entity);
    // The UPDATE of the columns of `properties` of one row.
    const QString& updateSql(const EntityDescription& entity, std::uint64_t properties);
    // The properties an update of `record`'s row writes: those written since it was last saved,
    // and every part of its keys once one changed, as the save lets go of them all first.
    static std::uint64_t propertiesToWrite(const PersistentModel& record);

    void checkEntity(const EntityDescription& entity) const;
    void noteChanged(const std::shared_ptr<PersistentModel>& record);
    std::shared_ptr<PersistentModel> recordForRow(const EntityDescription& entity, qint64 rowId);
    std::vector<std::shared_ptr<PersistentModel>> loadMembers(const PersistentModel& owner,
                                                              int index);
    // What loadMembers() would find, counted in the store; none while records of the members'
    // type hold unsaved changes, which the stored rows do not show yet.
    std::optional<qint64> storedMemberCount(const PersistentModel& owner, int index);
    std::shared_ptr<PersistentModel> materialize(const EntityDescription& entity,
                                                 class SqliteStatement& row,
                                                 StoreValue::RepeatedText* texts = nullptr);
    static bool sameKey(const PersistentModel& a, const PersistentModel& b,
                        const std::vector<int>& key);
    static bool keyIsComplete(const PersistentModel& record, const std::vector<int>& key);
    static std::size_t keyHash(const PersistentModel& record, const std::vector<int>& key);
    // The in-memory records of one type by the values of each of its unique keys: one table a
    // key, entries by keyHash(). Made on the first lookup of the type, so that a context that
    // only reads pays nothing; from then on every registered record with a complete key is in it
    // under its current values, deleted ones too until they leave the registry.
    using KeyTable = std::unordered_multimap<std::size_t, PersistentModel*>;
    std::vector<KeyTable>& keyTables(const EntityDescription& entity);
    // The record's type's key tables once built; null before or for a type without keys.
    std::vector<KeyTable>* builtKeyTables(const PersistentModel& record);
    void indexKeys(PersistentModel& record);
    void unindexKeys(const PersistentModel& record);
    // Records other than `record` holding its values of key `keyNumber`, lowest row first.
    std::vector<PersistentModel*> keyHolders(const PersistentModel& record, std::size_t keyNumber);
    // Around a change of a key part of a record of this context.
    void keyWillChange(const PersistentModel& record) { unindexKeys(record); }
    void keyDidChange(PersistentModel& record) { indexKeys(record); }
    std::shared_ptr<PersistentModel> findByUniqueKey(const PersistentModel& record,
                                                     std::size_t keyNumber);
    // A stored row not yet in memory that holds `record`'s values of `key`.
    std::shared_ptr<PersistentModel> storedHolderOfKey(const PersistentModel& record,
                                                       const std::vector<int>& key);
    std::vector<std::shared_ptr<PersistentModel>> keyChangedRecords() const;
    bool holdsTakenKey(const PersistentModel& record,
                       const std::unordered_set<const PersistentModel*>& accepted);
    QStringList undoKeyConflicts();
    void undoKeyChange(const std::shared_ptr<PersistentModel>& record);
    void adoptValues(PersistentModel& target, const PersistentModel& source);
    bool hasPendingChanges(const EntityDescription& entity) const;
    // The insert or update statement of each record type, prepared once for a whole save.
    // By type, and by the properties an update writes (none for an insert).
    using WriteStatements = std::map<std::pair<const EntityDescription*, std::uint64_t>,
                                     std::unique_ptr<class SqliteStatement>>;
    void writeRecord(PersistentModel& record, bool isInsert, WriteStatements& statements);
    void releaseStoredKeys(const PersistentModel& record);
    void detachAll();

    ModelContainer& m_container;
    void addInserted(const std::shared_ptr<PersistentModel>& record);
    void dropInserted(const PersistentModel& record);
    void clearPending();

    std::unordered_map<const EntityDescription*, Registry> m_registry;
    std::unordered_map<const EntityDescription*, std::vector<KeyTable>> m_keyTables;
    // New records in the order they were inserted, which is the order they are written in. One
    // taken out again leaves a null in its place, so that no removal moves the others.
    std::vector<std::shared_ptr<PersistentModel>> m_inserted;
    std::size_t m_insertedLive = 0;
    std::vector<std::shared_ptr<PersistentModel>> m_changed;
    std::vector<std::shared_ptr<PersistentModel>> m_deleted;
    // The unsaved changes of each type, so that a fetch looks only at those of its own. Flat
    // lists: a node for each of thousands of new records would leave the heap in pieces.
    struct PendingInsert {
        qint64 row;
        std::size_t at; // in m_inserted
    };
    struct PendingOfType {
        // In insertion order, which is row order: rows are given in turn.
        std::vector<PendingInsert> inserted;
        std::size_t insertedLive = 0;
        std::vector<PersistentModel*> changed;
        std::size_t deleted = 0;
    };
    std::unordered_map<const EntityDescription*, PendingOfType> m_pending;
    // The last kJournalRecords records the saves wrote, the oldest at m_journalEnd minus size.
    struct Saved {
        const EntityDescription* entity;
        std::weak_ptr<PersistentModel> record;
    };
    std::deque<Saved> m_journal;
    std::uint64_t m_journalEnd = 0;
    void journal(const std::shared_ptr<PersistentModel>& record);
    std::unordered_map<const EntityDescription*, EntitySql> m_sql;
};

} // namespace penwick
