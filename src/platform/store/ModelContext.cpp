#include "platform/store/ModelContext.h"

#include "platform/store/ModelContainer.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreError.h"
#include "platform/store/StoreValue.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace penwick {

namespace {

QString selectColumns(const EntityDescription& entity) {
    QStringList columns{ModelContainer::rowColumn()};
    for (const PropertyDescription& p : entity.properties()) {
        if (p.hasColumn()) {
            columns << ModelContainer::columnName(p);
        }
    }
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(columns.join(QStringLiteral(", ")), ModelContainer::tableName(entity));
}

QString insertSql(const EntityDescription& entity) {
    QStringList columns{ModelContainer::rowColumn()};
    QStringList marks{QStringLiteral("?")};
    for (const PropertyDescription& p : entity.properties()) {
        if (p.hasColumn()) {
            columns << ModelContainer::columnName(p);
            marks << QStringLiteral("?");
        }
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(ModelContainer::tableName(entity), columns.join(QStringLiteral(", ")),
             marks.join(QStringLiteral(", ")));
}

int attributeIndex(const EntityDescription& entity, const QString& name) {
    const int index = entity.indexOf(name);
    if (index < 0 || !entity.property(index).isAttribute()) {
        throw StoreError(StoreError::InvalidOperation,
                         QStringLiteral("%1 has no attribute %2").arg(entity.name(), name));
    }
    return index;
}

// The WHERE clause of a descriptor's predicates, with the predicates whose values it binds.
struct Filter {
    QString where;
    std::vector<std::pair<int, const QVariant*>> bound;
    std::optional<qint64> afterRow;
};

Filter filterFor(const EntityDescription& entity, const FetchDescriptor& descriptor) {
    QStringList conditions;
    Filter filter;
    for (const Predicate& predicate : descriptor.predicates) {
        const int index = attributeIndex(entity, predicate.property);
        const QString column = ModelContainer::columnName(entity.property(index));
        switch (predicate.op) {
        case Predicate::Op::Equal:
            conditions << column + QStringLiteral(" IS ?");
            filter.bound.emplace_back(index, &predicate.value);
            break;
        case Predicate::Op::NotEqual:
            conditions << column + QStringLiteral(" IS NOT ?");
            filter.bound.emplace_back(index, &predicate.value);
            break;
        case Predicate::Op::IsNull:
            conditions << column + QStringLiteral(" IS NULL");
            break;
        case Predicate::Op::IsNotNull:
            conditions << column + QStringLiteral(" IS NOT NULL");
            break;
        case Predicate::Op::In: {
            // IN compares with =, under which none equals nothing, as the values promise.
            QStringList marks;
            for (const QVariant& value : predicate.values) {
                marks << QStringLiteral("?");
                filter.bound.emplace_back(index, &value);
            }
            conditions << (marks.isEmpty()
                               ? QStringLiteral("0")
                               : column + QStringLiteral(" IN (") +
                                     marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
            break;
        }
        }
    }
    if (descriptor.afterRow) {
        conditions << ModelContainer::rowColumn() + QStringLiteral(" > ?");
        filter.afterRow = descriptor.afterRow;
    }
    if (!conditions.isEmpty()) {
        filter.where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    return filter;
}

// Returns the number of the next parameter.
int bindFilter(SqliteStatement& stmt, const EntityDescription& entity, const Filter& filter) {
    int parameter = 1;
    for (const auto& [index, value] : filter.bound) {
        const AttributeType type = entity.property(index).type;
        StoreValue::bind(stmt, parameter++, type, StoreValue::canonical(type, *value));
    }
    if (filter.afterRow) {
        stmt.bindInt(parameter++, *filter.afterRow);
    }
    return parameter;
}

} // namespace

ModelContext::ModelContext(ModelContainer& container) : m_container(container) {}

const ModelContext::EntitySql& ModelContext::sqlFor(const EntityDescription& entity) {
    auto found = m_sql.find(&entity);
    if (found == m_sql.end()) {
        found =
            m_sql.emplace(&entity, EntitySql{selectColumns(entity), insertSql(entity), {}}).first;
    }
    return found->second;
}

const QString& ModelContext::updateSql(const EntityDescription& entity, std::uint64_t properties) {
    sqlFor(entity);
    auto& updates = m_sql.find(&entity)->second.updates;
    auto found = updates.find(properties);
    if (found == updates.end()) {
        QStringList assignments;
        for (int i = 0; i < entity.propertyCount(); ++i) {
            if (entity.property(i).hasColumn() && (properties >> i) & 1u) {
                assignments << ModelContainer::columnName(entity.property(i)) +
                                   QStringLiteral(" = ?");
            }
        }
        found = updates
                    .emplace(properties, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                             .arg(ModelContainer::tableName(entity),
                                                  assignments.join(QStringLiteral(", ")),
                                                  ModelContainer::rowColumn()))
                    .first;
    }
    return found->second;
}

std::uint64_t ModelContext::propertiesToWrite(const PersistentModel& record) {
    const EntityDescription& entity = record.entity();
    std::uint64_t properties = record.m_unsaved;
    if (record.m_keyChanged) {
        for (int i = 0; i < entity.propertyCount(); ++i) {
            if (entity.isKeyPart(i)) {
                properties |= std::uint64_t(1) << i;
            }
        }
    }
    return properties;
}

ModelContext::~ModelContext() {
    // The heap is not trimmed here: a context is also let go after every short read, and the
    // pages handed back would be faulted in again by the next. Whoever reads the whole library
    // for one job trims once the job is done.
    detachAll();
}

void ModelContext::detachAll() {
    for (auto& [entity, registry] : m_registry) {
        for (auto& [row, record] : registry) {
            record->m_context = nullptr;
        }
    }
    m_registry.clear();
    m_keyTables.clear();
    clearPending();
}

void ModelContext::clearPending() {
    m_inserted.clear();
    m_insertedLive = 0;
    m_changed.clear();
    m_deleted.clear();
    m_pending.clear();
}

void ModelContext::addInserted(const std::shared_ptr<PersistentModel>& record) {
    PendingOfType& ofType = m_pending[&record->entity()];
    ofType.inserted.push_back({record->m_rowId, m_inserted.size()});
    ++ofType.insertedLive;
    m_inserted.push_back(record);
    ++m_insertedLive;
}

void ModelContext::dropInserted(const PersistentModel& record) {
    PendingOfType& ofType = m_pending[&record.entity()];
    auto& list = ofType.inserted;
    auto found =
        std::lower_bound(list.begin(), list.end(), record.m_rowId,
                         [](const PendingInsert& entry, qint64 row) { return entry.row < row; });
    if (found == list.end() || found->row != record.m_rowId || !m_inserted[found->at]) {
        return;
    }
    // Its entry stays, pointing at the gap, so that the entries keep their places too.
    m_inserted[found->at].reset();
    --ofType.insertedLive;
    --m_insertedLive;
    // Closed up once most places are empty, so the list stays in proportion to what it holds.
    if (m_inserted.size() >= 64 && m_insertedLive < m_inserted.size() / 2) {
        m_inserted.erase(std::remove(m_inserted.begin(), m_inserted.end(), nullptr),
                         m_inserted.end());
        for (auto& [entity, pending] : m_pending) {
            pending.inserted.clear();
        }
        for (std::size_t i = 0; i < m_inserted.size(); ++i) {
            m_pending[&m_inserted[i]->entity()].inserted.push_back({m_inserted[i]->m_rowId, i});
        }
    }
}

void ModelContext::checkEntity(const EntityDescription& entity) const {
    if (!m_container.schema().contains(entity)) {
        throw StoreError(StoreError::InvalidOperation,
                         QStringLiteral("%1 is not part of the store's schema").arg(entity.name()));
    }
}

void ModelContext::noteChanged(const std::shared_ptr<PersistentModel>& record) {
    m_changed.push_back(record);
    m_pending[&record->entity()].changed.push_back(record.get());
}

void ModelContext::journal(const std::shared_ptr<PersistentModel>& record) {
    if (m_journal.size() == kJournalRecords) {
        m_journal.pop_front();
    }
    m_journal.push_back({&record->entity(), record});
    ++m_journalEnd;
}

std::optional<std::vector<std::shared_ptr<PersistentModel>>>
ModelContext::savedSince(std::uint64_t since, const EntityDescription& entity) const {
    const std::uint64_t kept = m_journalEnd - m_journal.size();
    if (since < kept || since > m_journalEnd) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<PersistentModel>> out;
    std::unordered_set<const PersistentModel*> seen;
    for (auto at = m_journal.begin() + std::ptrdiff_t(since - kept); at != m_journal.end(); ++at) {
        if (at->entity != &entity) {
            continue;
        }
        // One nobody holds any more is in nothing a reader keeps.
        if (auto record = at->record.lock(); record && seen.insert(record.get()).second) {
            out.push_back(std::move(record));
        }
    }
    return out;
}

bool ModelContext::hasChanges() const {
    return m_insertedLive > 0 || !m_deleted.empty() ||
           std::any_of(m_changed.begin(), m_changed.end(),
                       [](const auto& record) { return record->m_changed; });
}

bool ModelContext::hasPendingChanges(const EntityDescription& entity) const {
    const auto found = m_pending.find(&entity);
    if (found == m_pending.end()) {
        return false;
    }
    const PendingOfType& pending = found->second;
    return pending.insertedLive > 0 || !pending.changed.empty() || pending.deleted > 0;
}

std::shared_ptr<PersistentModel> ModelContext::materialize(const EntityDescription& entity,
                                                           SqliteStatement& row,
                                                           StoreValue::RepeatedText* texts) {
    const qint64 rowId = row.columnInt(0);
    Registry& registry = m_registry[&entity];
    if (const auto found = registry.find(rowId); found != registry.end()) {
        return found->second; // the in-memory object is the truth, changed or not
    }
    std::shared_ptr<PersistentModel> record = PersistentModel::makeForRestore(entity);
    StoredValues& values = record->m_values;
    // Columns follow the properties that are not to-many relations, in order. Each cell is
    // looked up once: how many values the record holds is known before the first is written,
    // and they are then written in order.
    const auto& columns = entity.columns();
    sqlite3_value* cells[StoredValues::kMaxProperties];
    bool nulls[StoredValues::kMaxProperties];
    int objects = 0;
    int scalars = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const EntityDescription::Column& column = columns[c];
        cells[c] = row.value(int(c) + 1);
        nulls[c] = SqliteStatement::Cell(cells[c]).isNull();
        if (!column.toOne && (!column.optional || !nulls[c])) {
            ++(column.scalar ? scalars : objects);
        }
    }
    values.reserve(objects, scalars);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const EntityDescription::Column& column = columns[c];
        const SqliteStatement::Cell cell(cells[c]);
        const int i = column.property;
        if (nulls[c]) {
            // A cell without a value (a row older than its column) reads as the declared
            // default; a relation without a target has none.
            if (!column.toOne && !column.optional) {
                values.set(i, entity.property(i).makeDefault());
            }
            continue;
        }
        if (column.toOne) {
            record->toOneSlot(i).storedRowId = cell.toInt();
            continue;
        }
        switch (column.type) {
        case AttributeType::Integer:
            values.fillInteger(i, cell.toInt());
            break;
        case AttributeType::Bool:
            values.fillBoolean(i, cell.toInt() != 0);
            break;
        case AttributeType::Real:
            values.fillReal(i, cell.toDouble());
            break;
        case AttributeType::Text:
        case AttributeType::Date:
        case AttributeType::Bytes:
        case AttributeType::Uuid:
            values.fillObject(i, StoreValue::readValue(cell, int(c) + 1, column.type, texts));
            break;
        }
    }
    record->m_membersStored = true;
    record->m_rowId = rowId;
    record->m_context = this;
    record->m_state = PersistentModel::State::Persisted;
    registry.emplace(rowId, record);
    indexKeys(*record);
    return record;
}

std::shared_ptr<PersistentModel> ModelContext::recordForRow(const EntityDescription& entity,
                                                            qint64 rowId) {
    Registry& registry = m_registry[&entity];
    if (auto found = registry.find(rowId); found != registry.end()) {
        return found->second;
    }
    try {
        SqliteStatement stmt = m_container.database().prepare(
            sqlFor(entity).select +
            QStringLiteral(" WHERE %1 = ?").arg(ModelContainer::rowColumn()));
        stmt.bindInt(1, rowId);
        return stmt.step() ? materialize(entity, stmt) : nullptr;
    } catch (const StoreError& error) {
        throw StoreError(StoreError::FetchFailed, error.detail());
    }
}

std::shared_ptr<PersistentModel> ModelContext::record(const PersistentIdentifier& id) {
    if (!id.isValid()) {
        return nullptr;
    }
    checkEntity(*id.entity);
    auto found = recordForRow(*id.entity, id.rowId);
    return found && !found->isDeleted() ? found : nullptr;
}

std::optional<qint64> ModelContext::storedMemberCount(const PersistentModel& owner, int index) {
    const EntityDescription& memberEntity = owner.entity().property(index).target();
    if (hasPendingChanges(memberEntity)) {
        return std::nullopt;
    }
    if (owner.m_rowId <= 0) {
        return 0;
    }
    const int inverse = owner.entity().inverseIndex(index);
    try {
        // The relation's column is indexed: the count reads the index, not the members' rows.
        SqliteStatement stmt = m_container.database().prepare(
            QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                .arg(ModelContainer::tableName(memberEntity),
                     ModelContainer::columnName(memberEntity.property(inverse))));
        stmt.bindInt(1, owner.m_rowId);
        return stmt.step() ? stmt.columnInt(0) : 0;
    } catch (const StoreError& error) {
        throw StoreError(StoreError::FetchFailed, error.detail());
    }
}

std::vector<std::shared_ptr<PersistentModel>>
ModelContext::loadMembers(const PersistentModel& owner, int index) {
    const PropertyDescription& p = owner.entity().property(index);
    const EntityDescription& memberEntity = p.target();
    const int inverse = owner.entity().inverseIndex(index);
    std::vector<std::shared_ptr<PersistentModel>> members;
    std::unordered_set<const PersistentModel*> seen;
    const auto belongs = [&](const PersistentModel& member) {
        return !member.isDeleted() && member.resolveOne(inverse).get() == &owner &&
               seen.insert(&member).second;
    };
    if (owner.m_rowId > 0) {
        try {
            SqliteStatement stmt = m_container.database().prepare(
                sqlFor(memberEntity).select +
                QStringLiteral(" WHERE %1 = ? ORDER BY %2")
                    .arg(ModelContainer::columnName(memberEntity.property(inverse)),
                         ModelContainer::rowColumn()));
            stmt.bindInt(1, owner.m_rowId);
            std::vector<std::shared_ptr<PersistentModel>> stored;
            StoreValue::RepeatedText texts;
            while (stmt.step()) {
                stored.push_back(materialize(memberEntity, stmt, &texts));
            }
            for (auto& member : stored) {
                if (belongs(*member)) {
                    members.push_back(member);
                }
            }
        } catch (const StoreError& error) {
            throw StoreError(StoreError::FetchFailed, error.detail());
        }
    }
    // Unsaved members, and members moved here in memory, are not in the stored rows yet.
    if (const auto pending = m_pending.find(&memberEntity); pending != m_pending.end()) {
        for (const PendingInsert& entry : pending->second.inserted) {
            const auto& member = m_inserted[entry.at];
            if (member && belongs(*member)) {
                members.push_back(member);
            }
        }
        for (PersistentModel* member : pending->second.changed) {
            if (belongs(*member)) {
                members.push_back(member->shared_from_this());
            }
        }
    }
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return a->m_rowId < b->m_rowId; });
    return members;
}

std::vector<std::shared_ptr<PersistentModel>>
ModelContext::fetchRecords(const EntityDescription& entity, const FetchDescriptor& descriptor) {
    checkEntity(entity);
    const Filter filter = filterFor(entity, descriptor);
    std::vector<std::pair<int, bool>> sorts;
    QStringList order;
    for (const SortDescriptor& sort : descriptor.sortBy) {
        const int index = attributeIndex(entity, sort.property);
        sorts.emplace_back(index, sort.ascending);
        order << ModelContainer::columnName(entity.property(index)) +
                     (sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    order << ModelContainer::rowColumn();

    const bool pending = hasPendingChanges(entity);
    QString sql = sqlFor(entity).select + filter.where;
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    const bool limitInSql = descriptor.fetchLimit && !pending;
    if (limitInSql) {
        // Bound, so every limit shares one cached statement.
        sql += QStringLiteral(" LIMIT ?");
    }

    std::vector<std::shared_ptr<PersistentModel>> results;
    try {
        SqliteStatement stmt = m_container.database().prepare(sql);
        const int next = bindFilter(stmt, entity, filter);
        if (limitInSql) {
            stmt.bindInt(next, std::max<qint64>(0, *descriptor.fetchLimit));
        }
        StoreValue::RepeatedText texts;
        while (stmt.step()) {
            auto record = materialize(entity, stmt, &texts);
            if (!record->isDeleted()) {
                results.push_back(std::move(record));
            }
        }
    } catch (const StoreError& error) {
        throw StoreError(StoreError::FetchFailed, error.detail());
    }
    if (!pending) {
        return results;
    }

    // Unsaved changes: judge every candidate by its in-memory values, as the save will store them.
    const auto matches = [&](const PersistentModel& record) {
        if (descriptor.afterRow && record.m_rowId <= *descriptor.afterRow) {
            return false;
        }
        for (const Predicate& predicate : descriptor.predicates) {
            const int index = entity.indexOf(predicate.property);
            const AttributeType type = entity.property(index).type;
            const QVariant& value = record.m_values[index];
            bool ok = true;
            switch (predicate.op) {
            case Predicate::Op::Equal:
                ok = StoreValue::equal(type, value, StoreValue::canonical(type, predicate.value));
                break;
            case Predicate::Op::NotEqual:
                ok = !StoreValue::equal(type, value, StoreValue::canonical(type, predicate.value));
                break;
            case Predicate::Op::IsNull:
                ok = !value.isValid();
                break;
            case Predicate::Op::IsNotNull:
                ok = value.isValid();
                break;
            case Predicate::Op::In:
                ok = value.isValid() &&
                     std::any_of(predicate.values.begin(), predicate.values.end(),
                                 [&](const QVariant& wanted) {
                                     return StoreValue::equal(type, value,
                                                              StoreValue::canonical(type, wanted));
                                 });
                break;
            }
            if (!ok) {
                return false;
            }
        }
        return true;
    };
    std::vector<std::shared_ptr<PersistentModel>> merged;
    std::unordered_set<const PersistentModel*> seen;
    const auto consider = [&](PersistentModel& record) {
        if (!record.isDeleted() && matches(record) && seen.insert(&record).second) {
            merged.push_back(record.shared_from_this());
        }
    };
    for (const auto& record : results) {
        consider(*record);
    }
    const PendingOfType& ofType = m_pending[&entity];
    for (const PendingInsert& entry : ofType.inserted) {
        if (m_inserted[entry.at]) {
            consider(*m_inserted[entry.at]);
        }
    }
    for (PersistentModel* record : ofType.changed) {
        consider(*record);
    }
    std::stable_sort(merged.begin(), merged.end(), [&sorts](const auto& a, const auto& b) {
        for (const auto& [index, ascending] : sorts) {
            const AttributeType type = a->entity().property(index).type;
            const int order = StoreValue::compare(type, a->m_values[index], b->m_values[index]);
            if (order != 0) {
                return ascending ? order < 0 : order > 0;
            }
        }
        return a->m_rowId < b->m_rowId;
    });
    if (descriptor.fetchLimit && qint64(merged.size()) > *descriptor.fetchLimit) {
        merged.resize(std::max<qint64>(0, *descriptor.fetchLimit));
    }
    return merged;
}

qint64 ModelContext::fetchCount(const EntityDescription& entity,
                                const FetchDescriptor& descriptor) {
    checkEntity(entity);
    if (hasPendingChanges(entity)) {
        return qint64(fetchRecords(entity, descriptor).size());
    }
    // Nothing unsaved of this type: the store counts alone, without building every record.
    const Filter filter = filterFor(entity, descriptor);
    qint64 count = 0;
    try {
        SqliteStatement stmt = m_container.database().prepare(
            QStringLiteral("SELECT count(*) FROM %1").arg(ModelContainer::tableName(entity)) +
            filter.where);
        bindFilter(stmt, entity, filter);
        count = stmt.step() ? stmt.columnInt(0) : 0;
    } catch (const StoreError& error) {
        throw StoreError(StoreError::FetchFailed, error.detail());
    }
    return descriptor.fetchLimit ? std::clamp<qint64>(*descriptor.fetchLimit, 0, count) : count;
}

bool ModelContext::sameKey(const PersistentModel& a, const PersistentModel& b,
                           const std::vector<int>& key) {
    return std::all_of(key.begin(), key.end(), [&](int index) {
        return StoreValue::equal(a.entity().property(index).type, a.m_values[index],
                                 b.m_values[index]);
    });
}

bool ModelContext::keyIsComplete(const PersistentModel& record, const std::vector<int>& key) {
    // A key with a part that is none holds nothing: the store tells such keys apart.
    return std::all_of(key.begin(), key.end(),
                       [&](int index) { return record.m_values[index].isValid(); });
}

std::size_t ModelContext::keyHash(const PersistentModel& record, const std::vector<int>& key) {
    std::size_t hash = 0;
    for (int index : key) {
        const std::size_t part =
            StoreValue::hash(record.entity().property(index).type, record.m_values[index]);
        hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    }
    return hash;
}

std::vector<ModelContext::KeyTable>& ModelContext::keyTables(const EntityDescription& entity) {
    const auto [found, made] = m_keyTables.try_emplace(&entity);
    if (made) {
        found->second.resize(entity.uniqueKeys().size());
        for (const auto& [row, record] : m_registry[&entity]) {
            indexKeys(*record);
        }
    }
    return found->second;
}

std::vector<ModelContext::KeyTable>* ModelContext::builtKeyTables(const PersistentModel& record) {
    if (record.entity().uniqueKeys().empty()) {
        return nullptr;
    }
    const auto found = m_keyTables.find(&record.entity());
    return found == m_keyTables.end() ? nullptr : &found->second;
}

void ModelContext::indexKeys(PersistentModel& record) {
    std::vector<KeyTable>* tables = builtKeyTables(record);
    if (!tables) {
        return;
    }
    const auto& keys = record.entity().uniqueKeys();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keyIsComplete(record, keys[k])) {
            (*tables)[k].emplace(keyHash(record, keys[k]), &record);
        }
    }
}

void ModelContext::unindexKeys(const PersistentModel& record) {
    std::vector<KeyTable>* tables = builtKeyTables(record);
    if (!tables) {
        return;
    }
    const auto& keys = record.entity().uniqueKeys();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (!keyIsComplete(record, keys[k])) {
            continue;
        }
        KeyTable& table = (*tables)[k];
        auto [first, last] = table.equal_range(keyHash(record, keys[k]));
        for (; first != last; ++first) {
            if (first->second == &record) {
                table.erase(first);
                break;
            }
        }
    }
}

std::vector<PersistentModel*> ModelContext::keyHolders(const PersistentModel& record,
                                                       std::size_t keyNumber) {
    const std::vector<int>& key = record.entity().uniqueKeys()[keyNumber];
    const KeyTable& table = keyTables(record.entity())[keyNumber];
    std::vector<PersistentModel*> holders;
    const auto [first, last] = table.equal_range(keyHash(record, key));
    for (auto at = first; at != last; ++at) {
        if (at->second != &record && sameKey(*at->second, record, key)) {
            holders.push_back(at->second);
        }
    }
    std::sort(holders.begin(), holders.end(),
              [](const auto* a, const auto* b) { return a->m_rowId < b->m_rowId; });
    return holders;
}

std::shared_ptr<PersistentModel> ModelContext::findByUniqueKey(const PersistentModel& record,
                                                               std::size_t keyNumber) {
    for (PersistentModel* holder : keyHolders(record, keyNumber)) {
        if (!holder->isDeleted()) {
            return holder->shared_from_this();
        }
    }
    return storedHolderOfKey(record, record.entity().uniqueKeys()[keyNumber]);
}

std::shared_ptr<PersistentModel> ModelContext::storedHolderOfKey(const PersistentModel& record,
                                                                 const std::vector<int>& key) {
    const EntityDescription& entity = record.entity();
    const Registry& registry = m_registry[&entity];
    QStringList conditions;
    for (int index : key) {
        conditions << ModelContainer::columnName(entity.property(index)) + QStringLiteral(" IS ?");
    }
    try {
        SqliteStatement stmt =
            m_container.database().prepare(sqlFor(entity).select + QStringLiteral(" WHERE ") +
                                           conditions.join(QStringLiteral(" AND ")));
        int parameter = 1;
        for (int index : key) {
            StoreValue::bind(stmt, parameter++, entity.property(index).type,
                             record.m_values[index]);
        }
        while (stmt.step()) {
            // Rows already in memory are judged by their current values instead.
            if (registry.count(stmt.columnInt(0)) == 0) {
                return materialize(entity, stmt);
            }
        }
    } catch (const StoreError& error) {
        throw StoreError(StoreError::FetchFailed, error.detail());
    }
    return nullptr;
}

std::vector<std::shared_ptr<PersistentModel>> ModelContext::keyChangedRecords() const {
    std::vector<std::shared_ptr<PersistentModel>> out;
    std::unordered_set<const PersistentModel*> seen;
    for (const auto* list : {&m_changed, &m_inserted}) {
        for (const auto& record : *list) {
            if (record && record->m_keyChanged && !record->isDeleted() &&
                seen.insert(record.get()).second) {
                out.push_back(record);
            }
        }
    }
    return out;
}

bool ModelContext::holdsTakenKey(const PersistentModel& record,
                                 const std::unordered_set<const PersistentModel*>& accepted) {
    const auto& keys = record.entity().uniqueKeys();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::vector<int>& key = keys[k];
        if (!keyIsComplete(record, key)) {
            continue;
        }
        for (const PersistentModel* other : keyHolders(record, k)) {
            // A key that changed too counts only once it has been accepted: the first change to
            // take a key keeps it.
            if (!other->isDeleted() && (!other->m_keyChanged || accepted.count(other) > 0)) {
                return true;
            }
        }
        if (storedHolderOfKey(record, key)) {
            return true;
        }
    }
    return false;
}

QStringList ModelContext::undoKeyConflicts() {
    QStringList undone;
    for (bool again = true; again;) {
        again = false;
        std::unordered_set<const PersistentModel*> accepted;
        for (const auto& record : keyChangedRecords()) {
            if (holdsTakenKey(*record, accepted)) {
                undone << record->entity().name();
                undoKeyChange(record);
                // Its old key is back in play: judge the others again.
                again = true;
                break;
            }
            accepted.insert(record.get());
        }
    }
    return undone;
}

void ModelContext::undoKeyChange(const std::shared_ptr<PersistentModel>& record) {
    if (record->m_state == PersistentModel::State::Inserted) {
        record->m_keyChanged = false;
        remove(record);
        return;
    }
    const EntityDescription& entity = record->entity();
    SqliteStatement stmt = m_container.database().prepare(
        sqlFor(entity).select + QStringLiteral(" WHERE %1 = ?").arg(ModelContainer::rowColumn()));
    stmt.bindInt(1, record->m_rowId);
    if (!stmt.step()) {
        return;
    }
    int column = 1;
    for (int i = 0; i < entity.propertyCount(); ++i) {
        const PropertyDescription& p = entity.property(i);
        if (!p.hasColumn()) {
            continue;
        }
        const int current = column++;
        if (!entity.isKeyPart(i)) {
            continue;
        }
        QVariant stored = StoreValue::read(stmt, current, p.type);
        if (stored.isValid() || p.isOptional) {
            record->setValue(i, stored);
        }
    }
    // Set again by the writes above; the keys are the stored ones now.
    record->m_keyChanged = false;
}

void ModelContext::adoptValues(PersistentModel& target, const PersistentModel& source) {
    const EntityDescription& entity = target.entity();
    for (int i = 0; i < entity.propertyCount(); ++i) {
        const PropertyDescription& p = entity.property(i);
        if (p.isAttribute()) {
            if (p.isOptional || source.m_values[i].isValid()) {
                target.setValue(i, source.m_values[i]);
            }
        } else if (p.kind == PropertyDescription::Kind::ToOne) {
            target.setRelatedOne(i, source.resolveOne(i));
        }
    }
}

std::shared_ptr<PersistentModel>
ModelContext::insertRecord(const std::shared_ptr<PersistentModel>& record) {
    if (!record) {
        throw std::invalid_argument("null record");
    }
    if (record->m_context == this && !record->isDeleted()) {
        return record;
    }
    if (record->m_context || record->isDeleted()) {
        throw StoreError(StoreError::InvalidOperation,
                         QStringLiteral("a %1 record belongs to another context or was deleted")
                             .arg(record->entity().name()));
    }
    const EntityDescription& entity = record->entity();
    checkEntity(entity);
    const auto& keys = entity.uniqueKeys();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (!keyIsComplete(*record, keys[k])) {
            continue;
        }
        if (auto existing = findByUniqueKey(*record, k)) {
            adoptValues(*existing, *record);
            return existing;
        }
    }
    if (record->m_rowId > 0) {
        record->unsettleHolders();
    }
    record->m_rowId = m_container.allocateRowId(entity);
    record->m_context = this;
    record->m_state = PersistentModel::State::Inserted;
    m_registry[&entity].emplace(record->m_rowId, record);
    indexKeys(*record);
    addInserted(record);

    // Unsaved records reachable through relations come along, as the save needs their rows.
    for (int i = 0; i < entity.propertyCount(); ++i) {
        const PropertyDescription& p = entity.property(i);
        if (p.kind == PropertyDescription::Kind::ToOne) {
            auto target = record->resolveOne(i);
            if (target && !target->m_context) {
                insertRecord(target);
            }
        } else if (p.kind == PropertyDescription::Kind::ToMany && !record->m_toMany.empty()) {
            const auto members = record->toManySlot(i).items;
            for (const auto& member : members) {
                if (!member->m_context && !member->isDeleted()) {
                    insertRecord(member);
                }
            }
        }
    }
    return record;
}

void ModelContext::remove(const std::shared_ptr<PersistentModel>& record) {
    if (!record || record->isDeleted() || !record->m_context) {
        return;
    }
    if (record->m_context != this) {
        throw StoreError(
            StoreError::InvalidOperation,
            QStringLiteral("a %1 record belongs to another context").arg(record->entity().name()));
    }
    const bool wasInserted = record->m_state == PersistentModel::State::Inserted;
    const EntityDescription& entity = record->entity();
    // Members must be known before the record counts as deleted.
    std::vector<std::vector<std::shared_ptr<PersistentModel>>> members(entity.propertyCount());
    std::vector<std::shared_ptr<PersistentModel>> owners(entity.propertyCount());
    for (int i = 0; i < entity.propertyCount(); ++i) {
        const PropertyDescription& p = entity.property(i);
        if (p.kind == PropertyDescription::Kind::ToMany) {
            members[i] = record->relatedMany(i);
        } else if (p.kind == PropertyDescription::Kind::ToOne) {
            owners[i] = record->resolveOne(i);
        }
    }
    record->m_state = PersistentModel::State::Deleted;
    for (int i = 0; i < entity.propertyCount(); ++i) {
        const PropertyDescription& p = entity.property(i);
        if (p.kind == PropertyDescription::Kind::ToMany) {
            const int inverse = entity.inverseIndex(i);
            for (const auto& member : members[i]) {
                if (p.deleteRule == DeleteRule::Cascade) {
                    remove(member);
                } else {
                    member->setRelatedOne(inverse, nullptr);
                }
            }
        } else if (owners[i]) {
            owners[i]->detachMember(entity.inverseIndex(i), record.get());
        }
    }
    if (wasInserted) {
        unindexKeys(*record);
        dropInserted(*record);
        m_registry[&entity].erase(record->m_rowId);
        record->m_context = nullptr;
    } else {
        m_deleted.push_back(record);
        ++m_pending[&entity].deleted;
    }
}

void ModelContext::writeRecord(PersistentModel& record, bool isInsert,
                               WriteStatements& statements) {
    const EntityDescription& entity = record.entity();
    // An update writes the columns written since the last save, whatever the others hold: a
    // use count saved alone costs one column, and no index of another column is touched.
    const std::uint64_t written = isInsert ? ~std::uint64_t(0) : propertiesToWrite(record);
    if (written == 0) {
        return;
    }
    auto& cached = statements[{&entity, isInsert ? 0 : written}];
    if (!cached) {
        cached =
            std::unique_ptr<SqliteStatement>(new SqliteStatement(m_container.database().prepare(
                isInsert ? sqlFor(entity).insert : updateSql(entity, written))));
    } else {
        cached->reset();
        // Every parameter NULL in one call: a column without a value is then left as it is.
        cached->clearBindings();
    }
    SqliteStatement& stmt = *cached;
    int parameter = 1;
    if (isInsert) {
        stmt.bindInt(parameter++, record.m_rowId);
    }
    const StoredValues& values = record.m_values;
    for (const EntityDescription::Column& column : entity.columns()) {
        const int i = column.property;
        if (!((written >> i) & 1u)) {
            continue;
        }
        const int current = parameter++;
        if (!column.toOne) {
            if (values.has(i)) {
                StoreValue::bind(stmt, current, column.type, values, i);
            }
            continue;
        }
        if (record.m_toOne.empty()) {
            continue;
        }
        const auto& slot = record.toOneSlot(i);
        if (slot.storedRowId) {
            stmt.bindInt(current, *slot.storedRowId);
            continue;
        }
        auto target = slot.target.lock();
        if (target && target->m_context == this && !target->isDeleted()) {
            stmt.bindInt(current, target->m_rowId);
        }
    }
    if (!isInsert) {
        stmt.bindInt(parameter++, record.m_rowId);
    }
    stmt.run();
}

void ModelContext::releaseStoredKeys(const PersistentModel& record) {
    const EntityDescription& entity = record.entity();
    QStringList assignments;
    for (int i = 0; i < entity.propertyCount(); ++i) {
        if (entity.property(i).isAttribute() && entity.isKeyPart(i)) {
            assignments << ModelContainer::columnName(entity.property(i)) +
                               QStringLiteral(" = NULL");
        }
    }
    SqliteStatement stmt = m_container.database().prepare(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
            .arg(ModelContainer::tableName(entity), assignments.join(QStringLiteral(", ")),
                 ModelContainer::rowColumn()));
    stmt.bindInt(1, record.m_rowId);
    stmt.run();
}

void ModelContext::save() {
    if (!hasChanges()) {
        return;
    }
    if (!m_container.configuration().allowsSave) {
        throw StoreError(StoreError::ReadOnly, QStringLiteral("this store does not allow saving"));
    }
    SqliteDatabase& db = m_container.database();
    QStringList conflicts;
    try {
        conflicts = undoKeyConflicts();
    } catch (const StoreError& error) {
        throw StoreError(StoreError::SaveFailed, error.detail());
    }
    if (!conflicts.isEmpty()) {
        // Failing this save alone: left pending, such a change would fail every later one.
        throw StoreError(StoreError::SaveFailed,
                         QStringLiteral("a unique key is already held; the change was undone (%1)")
                             .arg(conflicts.join(QStringLiteral(", "))));
    }
    try {
        SqliteWriteTransaction transaction(db);
        for (const auto& record : m_deleted) {
            SqliteStatement stmt = db.prepare(
                QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                    .arg(ModelContainer::tableName(record->entity()), ModelContainer::rowColumn()));
            stmt.bindInt(1, record->m_rowId);
            stmt.run();
        }
        // Changed keys let go of their stored values first, so records may trade keys within
        // one save: the store checks each row as it is written, and none stands in for a key.
        for (const auto& record : m_changed) {
            if (record->m_changed && record->m_keyChanged && !record->isDeleted()) {
                releaseStoredKeys(*record);
            }
        }
        WriteStatements statements;
        for (const auto& record : m_changed) {
            if (record->m_changed && !record->isDeleted()) {
                writeRecord(*record, false, statements);
            }
        }
        for (const auto& record : m_inserted) {
            if (record) {
                writeRecord(*record, true, statements);
            }
        }
        statements.clear();
        transaction.commit();
    } catch (const StoreError& error) {
        if (error.code() == StoreError::KeyConflict) {
            // The check above should have caught it; undo every key change rather than fail
            // each later save.
            try {
                for (const auto& record : keyChangedRecords()) {
                    undoKeyChange(record);
                }
            } catch (const StoreError&) {
                // The failure below is the one to report.
            }
        }
        throw StoreError(StoreError::SaveFailed, error.detail());
    }
    // A save larger than the journal leaves none of it to read: readers read everything again.
    const bool journaled = m_insertedLive + m_changed.size() + m_deleted.size() <= kJournalRecords;
    if (!journaled) {
        m_journalEnd += m_insertedLive + m_changed.size() + m_deleted.size();
        m_journal.clear();
    }
    for (const auto& record : m_inserted) {
        if (!record) {
            continue;
        }
        if (journaled) {
            journal(record);
        }
        record->m_state = PersistentModel::State::Persisted;
        record->m_changed = false;
        record->m_keyChanged = false;
        record->m_unsaved = 0;
    }
    for (const auto& record : m_changed) {
        if (journaled && record->m_changed) {
            journal(record);
        }
        record->m_changed = false;
        record->m_keyChanged = false;
        record->m_unsaved = 0;
    }
    for (const auto& record : m_deleted) {
        if (journaled) {
            journal(record);
        }
        unindexKeys(*record);
        m_registry[&record->entity()].erase(record->m_rowId);
        record->m_context = nullptr;
    }
    clearPending();
}

} // namespace penwick
