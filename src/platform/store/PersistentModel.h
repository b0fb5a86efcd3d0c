#pragma once

#include "platform/store/Observation.h"
#include "platform/store/PersistentIdentifier.h"
#include "platform/store/Schema.h"
#include "platform/store/StoredValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class ModelContext;

// The base of every stored record. A new record is built with every declared default in schema
// order. A record restored from the store holds the stored values; a cell without a value (a row
// older than its column) reads as the declared default. That is what writing the defaults first
// would give, without making defaults only to replace them (a fresh random UUID, a reading of the
// clock). Reading a property registers the access for observation; writing a different value
// notifies that property's observers, and an equal write notifies nobody.
//
// Records live in shared pointers. A to-many relation owns its members; the to-one side refers to
// its target weakly, and the context keeps every registered record alive, so relations never form
// ownership cycles. Records belong to the thread of their context.
class PersistentModel : public std::enable_shared_from_this<PersistentModel> {
public:
    virtual ~PersistentModel();
    PersistentModel(const PersistentModel&) = delete;
    PersistentModel& operator=(const PersistentModel&) = delete;

    const EntityDescription& entity() const { return *m_entity; }
    // Invalid until the record is inserted into a context.
    PersistentIdentifier persistentModelID() const { return {m_entity, m_rowId}; }
    ModelContext* modelContext() const { return m_context; }
    bool isDeleted() const { return m_state == State::Deleted; }
    // Inserted, changed or deleted and not yet saved.
    bool hasChanges() const;

    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    void setValue(int index, const QVariant& value);

    std::shared_ptr<PersistentModel> relatedOne(int index) const;
    void setRelatedOne(int index, const std::shared_ptr<PersistentModel>& target);
    // The members of a to-many relation. The relation keeps no order of its own: members come in
    // the order they were inserted into the store.
    std::vector<std::shared_ptr<PersistentModel>> relatedMany(int index) const;
    // How many members relatedMany() would give. Members not read yet are counted by the store
    // without reading them, unless the context holds unsaved changes of their type.
    qint64 relatedCount(int index) const;

    // Calls `callback` after each change of property `index`.
    ObservationHandle observe(int index, std::function<void()> callback) const;

protected:
    explicit PersistentModel(const EntityDescription& entity);

    // The typed readers read the held value in place: a copy of the QVariant first would cost
    // a call through its type for every text, and lists read thousands of them.
    QString text(int index) const { return storedValue(index).toString(); }
    std::optional<QString> optionalText(int index) const;
    qint64 integer(int index) const;
    bool boolean(int index) const;
    QDateTime date(int index) const { return storedValue(index).toDateTime(); }
    std::optional<QDateTime> optionalDate(int index) const;
    QByteArray bytes(int index) const { return storedValue(index).toByteArray(); }
    std::optional<QByteArray> optionalBytes(int index) const;
    QUuid uuid(int index) const { return storedValue(index).toUuid(); }
    std::optional<qint64> optionalInteger(int index) const;

    // As setValue() for an attribute of that type, without a QVariant made to be compared: a
    // large import writes a dozen values into each of thousands of records.
    void setText(int index, const QString& value);
    void setOptionalText(int index, const std::optional<QString>& value);
    void setInteger(int index, qint64 value);
    void setBoolean(int index, bool value);

    template <typename T> static QVariant toVariant(const std::optional<T>& value) {
        return value ? QVariant::fromValue(*value) : QVariant();
    }

    template <typename T> std::shared_ptr<T> relatedOneAs(int index) const {
        return std::static_pointer_cast<T>(relatedOne(index));
    }
    template <typename T> std::vector<std::shared_ptr<T>> relatedManyAs(int index) const {
        auto items = relatedMany(index);
        std::vector<std::shared_ptr<T>> out;
        out.reserve(items.size());
        for (auto& item : items) {
            out.push_back(std::static_pointer_cast<T>(std::move(item)));
        }
        return out;
    }

private:
    friend class ModelContext;

    enum class State { Detached, Inserted, Persisted, Deleted };
    struct ToOne {
        std::weak_ptr<PersistentModel> target;
        std::optional<qint64> storedRowId; // set until the stored target is first looked up
    };
    struct ToMany {
        bool loaded = true;
        std::vector<std::shared_ptr<PersistentModel>> items;
        // How many leading items are known to have rows, in ascending order. A row never changes
        // once given, so what was seen in order stays so; a member without a row yet (or out of
        // place) ends it until it is looked at again. Members are found and placed by a binary
        // search within it, so a collection built one member at a time is not quadratic.
        std::size_t inRowOrder = 0;
    };
    struct Observer {
        quint64 id;
        int property;
        std::function<void()> callback;
    };

    // A record of `entity` built by its factory with no value written, for the context to fill.
    static std::shared_ptr<PersistentModel> makeForRestore(const EntityDescription& entity);

    // The state of relation `index` of each kind. It is made on first use: most records read
    // for a list never follow a relation.
    ToOne& toOneSlot(int index) const;
    ToMany& toManySlot(int index) const;

    void registerAccess(int index) const;
    // Value `index` without a copy, its read registered as value() does; for a value that is
    // not a number or a truth value (those are read by integer() and boolean()).
    const QVariant& storedValue(int index) const;
    void notify(int index);
    void markChanged();
    // Writes a value of attribute `index` that differs from the held one (`store` puts it in
    // place), with what follows a change: the key index, the change mark and the observers.
    template <typename Store> void changeValue(int index, Store store);
    // Whether a write to attribute `index` only fills in a record being built.
    bool buildingUnobserved() const { return m_state == State::Detached && !observed(); }
    // The attribute `index`, refused as setValue() refuses it when it is of another type.
    const PropertyDescription& attributeOfType(int index, AttributeType type) const;
    std::shared_ptr<PersistentModel> resolveOne(int index) const;
    void attachMember(int index, const std::shared_ptr<PersistentModel>& member);
    void detachMember(int index, const PersistentModel* member);
    // Extends the slot's run of items in row order as far as it goes now.
    static void extendRowOrder(ToMany& slot);
    // Before this record takes a new row (it outlived its context): the lists that hold it can
    // no longer count on their run in row order.
    void unsettleHolders();

    const EntityDescription* m_entity;
    StoredValues m_values;
    // One for each relation of the kind, in the order of relationSlot(); empty until used.
    mutable std::vector<ToOne> m_toOne;
    mutable std::vector<ToMany> m_toMany;
    // Restored from the store: the members of to-many relations are read from it on first use.
    bool m_membersStored = false;
    ModelContext* m_context = nullptr;
    qint64 m_rowId = 0;
    State m_state = State::Detached;
    bool m_changed = false;
    // The properties written since the record was last saved (or inserted): an update of a
    // stored row writes only their columns.
    std::uint64_t m_unsaved = 0;
    // A unique key changed since the record was inserted or last saved: the save checks it.
    bool m_keyChanged = false;
    // Made for the first observer: most records are never observed.
    struct Observers {
        std::vector<Observer> list;
        quint64 nextId = 1;
    };
    bool observed() const { return m_observers && !m_observers->list.empty(); }
    mutable std::unique_ptr<Observers> m_observers;
};

} // namespace penwick
