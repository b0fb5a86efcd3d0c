#include "platform/store/PersistentModel.h"

#include "platform/store/ModelContext.h"
#include "platform/store/ObservationRecorder.h"
#include "platform/store/StoreError.h"
#include "platform/store/StoreValue.h"

#include <algorithm>
#include <stdexcept>

namespace penwick {

namespace {

// The entity whose next record is being restored on this thread: that record starts without its
// defaults, as the stored values take their place.
thread_local const EntityDescription* t_restoring = nullptr;

} // namespace

PersistentModel::PersistentModel(const EntityDescription& entity)
    : m_entity(&entity), m_values(int(entity.properties().size())) {
    if (t_restoring == &entity) {
        // The context fills in the values. Only this record: any record its constructor builds
        // in turn is a new one.
        t_restoring = nullptr;
        return;
    }
    // The fixed defaults at once; those made for each record in schema order.
    m_values = entity.fixedDefaults();
    for (int i : entity.madeDefaults()) {
        m_values.set(i, entity.property(i).makeDefault());
    }
}

PersistentModel::~PersistentModel() = default;

std::shared_ptr<PersistentModel> PersistentModel::makeForRestore(const EntityDescription& entity) {
    struct Scope {
        explicit Scope(const EntityDescription& entity) { t_restoring = &entity; }
        ~Scope() { t_restoring = nullptr; }
    } scope(entity);
    return entity.make();
}

bool PersistentModel::hasChanges() const {
    return m_state == State::Inserted || m_state == State::Deleted || m_changed;
}

void PersistentModel::registerAccess(int index) const {
    ObservationRecorder::record(*this, index);
}

QVariant PersistentModel::value(int index) const {
    registerAccess(index);
    return m_values.at(index);
}

const QVariant& PersistentModel::storedValue(int index) const {
    registerAccess(index);
    if (index < 0 || index >= m_values.size()) {
        throw std::out_of_range("no such property");
    }
    return m_values.object(index);
}

qint64 PersistentModel::integer(int index) const {
    registerAccess(index);
    return m_values.integer(index);
}

bool PersistentModel::boolean(int index) const {
    registerAccess(index);
    return m_values.boolean(index);
}

QVariant PersistentModel::value(const QString& name) const {
    const int index = m_entity->indexOf(name);
    if (index < 0) {
        throw std::invalid_argument("unknown property");
    }
    return value(index);
}

void PersistentModel::setValue(int index, const QVariant& value) {
    const PropertyDescription& p = m_entity->property(index);
    if (!p.isAttribute()) {
        throw std::invalid_argument("not an attribute");
    }
    if (!value.isValid() && p.isOptional && !m_values.has(index)) {
        return; // none written over none: nothing changes, whatever the state
    }
    QVariant next = StoreValue::canonical(p.type, value);
    if (!next.isValid() && !p.isOptional) {
        throw std::invalid_argument("a required attribute cannot be none");
    }
    if (buildingUnobserved()) {
        // A record being built: nobody to tell and nothing to mark, so no comparison either.
        m_values.set(index, std::move(next));
        return;
    }
    if (StoreValue::equal(p.type, m_values[index], next)) {
        return;
    }
    changeValue(index, [&] { m_values.set(index, std::move(next)); });
}

template <typename Store> void PersistentModel::changeValue(int index, Store store) {
    // The context finds records by their keys: it moves this one to its new key.
    ModelContext* const keyed = m_entity->isKeyPart(index) ? m_context : nullptr;
    if (keyed) {
        keyed->keyWillChange(*this);
    }
    store();
    if (keyed) {
        keyed->keyDidChange(*this);
    }
    if (m_state != State::Detached && m_entity->isKeyPart(index)) {
        m_keyChanged = true;
    }
    m_unsaved |= std::uint64_t(1) << index;
    markChanged();
    notify(index);
}

const PropertyDescription& PersistentModel::attributeOfType(int index, AttributeType type) const {
    const PropertyDescription& p = m_entity->property(index);
    if (!p.isAttribute() || p.type != type) {
        throw std::invalid_argument("not an attribute of this type");
    }
    return p;
}

void PersistentModel::setText(int index, const QString& value) {
    attributeOfType(index, AttributeType::Text);
    if (!buildingUnobserved()) {
        const QVariant& held = m_values.object(index);
        if (held.metaType() == QMetaType::fromType<QString>() &&
            *static_cast<const QString*>(held.constData()) == value) {
            return;
        }
    }
    const auto store = [&] { m_values.setObject(index, QVariant(value)); };
    buildingUnobserved() ? store() : changeValue(index, store);
}

void PersistentModel::setOptionalText(int index, const std::optional<QString>& value) {
    if (value) {
        setText(index, *value);
        return;
    }
    if (!attributeOfType(index, AttributeType::Text).isOptional) {
        throw std::invalid_argument("a required attribute cannot be none");
    }
    if (!m_values.has(index)) {
        return;
    }
    const auto store = [&] { m_values.set(index, QVariant()); };
    buildingUnobserved() ? store() : changeValue(index, store);
}

void PersistentModel::setInteger(int index, qint64 value) {
    attributeOfType(index, AttributeType::Integer);
    if (!buildingUnobserved() && m_values.has(index) && m_values.integer(index) == value) {
        return;
    }
    const auto store = [&] { m_values.setInteger(index, value); };
    buildingUnobserved() ? store() : changeValue(index, store);
}

void PersistentModel::setBoolean(int index, bool value) {
    attributeOfType(index, AttributeType::Bool);
    if (!buildingUnobserved() && m_values.has(index) && m_values.boolean(index) == value) {
        return;
    }
    const auto store = [&] { m_values.setBoolean(index, value); };
    buildingUnobserved() ? store() : changeValue(index, store);
}

void PersistentModel::markChanged() {
    if (m_state == State::Persisted && !m_changed) {
        m_changed = true;
        if (m_context) {
            m_context->noteChanged(shared_from_this());
        }
    }
}

void PersistentModel::notify(int index) {
    if (!observed()) {
        return;
    }
    // Copied first: a callback may add or remove observers, or drop the last reference to us.
    auto keepAlive = weak_from_this().lock();
    std::vector<std::function<void()>> callbacks;
    for (const Observer& observer : m_observers->list) {
        if (observer.property == index) {
            callbacks.push_back(observer.callback);
        }
    }
    for (const auto& callback : callbacks) {
        callback();
    }
}

ObservationHandle PersistentModel::observe(int index, std::function<void()> callback) const {
    if (!m_observers) {
        m_observers = std::make_unique<Observers>();
    }
    const quint64 id = m_observers->nextId++;
    m_observers->list.push_back({id, index, std::move(callback)});
    std::weak_ptr<const PersistentModel> weakSelf = weak_from_this();
    return ObservationHandle([weakSelf, id] {
        if (auto self = weakSelf.lock()) {
            auto& observers = self->m_observers->list;
            observers.erase(std::remove_if(observers.begin(), observers.end(),
                                           [id](const Observer& o) { return o.id == id; }),
                            observers.end());
        }
    });
}

std::optional<QString> PersistentModel::optionalText(int index) const {
    const QVariant& v = storedValue(index);
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QDateTime> PersistentModel::optionalDate(int index) const {
    const QVariant& v = storedValue(index);
    return v.isValid() ? std::optional<QDateTime>(v.toDateTime()) : std::nullopt;
}

std::optional<QByteArray> PersistentModel::optionalBytes(int index) const {
    const QVariant& v = storedValue(index);
    return v.isValid() ? std::optional<QByteArray>(v.toByteArray()) : std::nullopt;
}

std::optional<qint64> PersistentModel::optionalInteger(int index) const {
    const qint64 held = integer(index);
    return m_values.has(index) ? std::optional<qint64>(held) : std::nullopt;
}

PersistentModel::ToOne& PersistentModel::toOneSlot(int index) const {
    if (m_toOne.empty()) {
        m_toOne.resize(std::size_t(m_entity->toOneCount()));
    }
    return m_toOne.at(std::size_t(m_entity->relationSlot(index)));
}

PersistentModel::ToMany& PersistentModel::toManySlot(int index) const {
    if (m_toMany.empty()) {
        m_toMany.assign(std::size_t(m_entity->toManyCount()), ToMany{!m_membersStored, {}, 0});
    }
    return m_toMany.at(std::size_t(m_entity->relationSlot(index)));
}

std::shared_ptr<PersistentModel> PersistentModel::resolveOne(int index) const {
    if (m_toOne.empty()) {
        return nullptr; // nothing was ever set or stored
    }
    ToOne& slot = toOneSlot(index);
    if (slot.storedRowId) {
        const qint64 rowId = *slot.storedRowId;
        slot.storedRowId.reset();
        if (m_context) {
            slot.target = m_context->recordForRow(m_entity->property(index).target(), rowId);
        }
    }
    auto target = slot.target.lock();
    if (target && target->isDeleted()) {
        return nullptr;
    }
    return target;
}

std::shared_ptr<PersistentModel> PersistentModel::relatedOne(int index) const {
    if (m_entity->property(index).kind != PropertyDescription::Kind::ToOne) {
        throw std::invalid_argument("not a to-one relation");
    }
    registerAccess(index);
    return resolveOne(index);
}

void PersistentModel::setRelatedOne(int index, const std::shared_ptr<PersistentModel>& target) {
    const PropertyDescription& p = m_entity->property(index);
    if (p.kind != PropertyDescription::Kind::ToOne) {
        throw std::invalid_argument("not a to-one relation");
    }
    if (target && &target->entity() != &p.target()) {
        throw std::invalid_argument("relation target of the wrong type");
    }
    if (target && m_context && target->m_context && target->m_context != m_context) {
        // The save could not store a row of another context; refuse rather than drop it.
        throw StoreError(StoreError::InvalidOperation,
                         QStringLiteral("a relation cannot join records of two contexts"));
    }
    auto previous = resolveOne(index);
    // A deleted target reads as none, yet its row number is still held and would be stored:
    // clearing it is a change, so the save writes none and nothing later adopts that row.
    const auto held = m_toOne.empty() ? nullptr : toOneSlot(index).target.lock();
    if (previous == target && !(held && held->isDeleted())) {
        return;
    }
    toOneSlot(index).target = target;
    m_unsaved |= std::uint64_t(1) << index;
    markChanged();
    notify(index);

    auto self = shared_from_this();
    const int inverse = m_entity->inverseIndex(index);
    if (previous) {
        previous->detachMember(inverse, this);
    }
    if (target) {
        target->attachMember(inverse, self);
        // Both ends of a relation live in the same context.
        if (m_context && !target->m_context && !target->isDeleted()) {
            m_context->insertRecord(target);
        } else if (!m_context && target->m_context && !isDeleted()) {
            target->m_context->insertRecord(self);
        }
    }
}

namespace {

using Members = std::vector<std::shared_ptr<PersistentModel>>;

// The items of [first, last), in ascending row order, whose row is `row`.
std::pair<Members::iterator, Members::iterator> holdersOfRow(Members::iterator first,
                                                             Members::iterator last, qint64 row) {
    struct ByRow {
        bool operator()(const std::shared_ptr<PersistentModel>& item, qint64 row) const {
            return item->persistentModelID().rowId < row;
        }
        bool operator()(qint64 row, const std::shared_ptr<PersistentModel>& item) const {
            return row < item->persistentModelID().rowId;
        }
    };
    return std::equal_range(first, last, row, ByRow{});
}

} // namespace

void PersistentModel::extendRowOrder(ToMany& slot) {
    auto& items = slot.items;
    while (slot.inRowOrder < items.size()) {
        const qint64 row = items[slot.inRowOrder]->m_rowId;
        if (row <= 0 || (slot.inRowOrder > 0 && items[slot.inRowOrder - 1]->m_rowId > row)) {
            break;
        }
        ++slot.inRowOrder;
    }
}

void PersistentModel::unsettleHolders() {
    if (m_toOne.empty()) {
        return;
    }
    for (int i = 0; i < m_entity->propertyCount(); ++i) {
        if (m_entity->property(i).kind != PropertyDescription::Kind::ToOne) {
            continue;
        }
        const auto holder = toOneSlot(i).target.lock();
        if (holder && !holder->m_toMany.empty()) {
            holder->toManySlot(m_entity->inverseIndex(i)).inRowOrder = 0;
        }
    }
}

void PersistentModel::attachMember(int index, const std::shared_ptr<PersistentModel>& member) {
    ToMany& slot = toManySlot(index);
    if (!slot.loaded) {
        return; // loading later finds the member through its own to-one side
    }
    extendRowOrder(slot);
    auto& items = slot.items;
    const auto ordered = items.begin() + std::ptrdiff_t(slot.inRowOrder);
    const qint64 row = member->m_rowId;
    // A record holds one row, so among the ordered items only those of its row can be it.
    const auto [from, to] =
        row > 0 ? holdersOfRow(items.begin(), ordered, row) : std::make_pair(ordered, ordered);
    if (std::find(from, to, member) != to ||
        std::find(ordered, items.end(), member) != items.end()) {
        return;
    }
    // Kept in row order, as a load from the store lists them: before the first item with a
    // higher row or none yet. A member without a row yet gets the newest one when it is
    // inserted, so it goes last.
    auto position = items.end();
    if (row > 0) {
        position = to;
        if (position == ordered) {
            position = std::find_if(ordered, items.end(), [row](const auto& item) {
                return item->m_rowId == 0 || item->m_rowId > row;
            });
        }
    }
    const bool keepsRowOrder = row > 0 && position <= ordered;
    items.insert(position, member);
    if (keepsRowOrder) {
        ++slot.inRowOrder;
    }
    notify(index);
}

void PersistentModel::detachMember(int index, const PersistentModel* member) {
    ToMany& slot = toManySlot(index);
    if (!slot.loaded) {
        return;
    }
    extendRowOrder(slot);
    auto& items = slot.items;
    const auto ordered = items.begin() + std::ptrdiff_t(slot.inRowOrder);
    const auto isMember = [member](const auto& item) { return item.get() == member; };
    auto found = items.end();
    if (member->m_rowId > 0) {
        const auto [from, to] = holdersOfRow(items.begin(), ordered, member->m_rowId);
        const auto held = std::find_if(from, to, isMember);
        found = held != to ? held : items.end();
    }
    if (found == items.end()) {
        found = std::find_if(ordered, items.end(), isMember);
    }
    if (found == items.end()) {
        return;
    }
    if (found < ordered) {
        --slot.inRowOrder;
    }
    items.erase(found);
    notify(index);
}

std::vector<std::shared_ptr<PersistentModel>> PersistentModel::relatedMany(int index) const {
    if (m_entity->property(index).kind != PropertyDescription::Kind::ToMany) {
        throw std::invalid_argument("not a to-many relation");
    }
    registerAccess(index);
    ToMany& slot = toManySlot(index);
    if (!slot.loaded) {
        slot.loaded = true;
        if (m_context) {
            slot.items = m_context->loadMembers(*this, index);
            slot.inRowOrder = 0;
        }
    }
    return slot.items;
}

qint64 PersistentModel::relatedCount(int index) const {
    if (m_entity->property(index).kind != PropertyDescription::Kind::ToMany) {
        throw std::invalid_argument("not a to-many relation");
    }
    registerAccess(index);
    const ToMany& slot = toManySlot(index);
    if (slot.loaded) {
        return qint64(slot.items.size()); // without a copy of a list of thousands
    }
    if (m_context) {
        if (const auto stored = m_context->storedMemberCount(*this, index)) {
            return *stored;
        }
    }
    return qint64(relatedMany(index).size());
}

} // namespace penwick
