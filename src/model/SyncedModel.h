#pragma once

#include "model/ModelEnums.h"
#include "platform/store/PersistentModel.h"

#include <optional>
#include <vector>

namespace penwick {

// The six cloud-sync fields that templates, collections, versions, translations and styles share:
// `firestoreId`, `orgId` (none is the personal workspace), `createdBy`, `syncVersion`, `syncState`
// and `lastSyncedAt`. Each record type names their positions in its own property list.
template <typename Record> class SyncedModel : public PersistentModel {
public:
    std::optional<QString> firestoreId() const { return optionalText(Record::FirestoreId); }
    void setFirestoreId(const std::optional<QString>& value) {
        setOptionalText(Record::FirestoreId, value);
    }
    std::optional<QString> orgId() const { return optionalText(Record::OrgId); }
    void setOrgId(const std::optional<QString>& value) { setOptionalText(Record::OrgId, value); }
    std::optional<QString> createdBy() const { return optionalText(Record::CreatedBy); }
    void setCreatedBy(const std::optional<QString>& value) {
        setOptionalText(Record::CreatedBy, value);
    }
    qint64 syncVersion() const { return integer(Record::SyncVersion); }
    void setSyncVersion(qint64 value) { setInteger(Record::SyncVersion, value); }
    SyncState syncState() const {
        return fromRawValue<SyncState>(text(Record::SyncStateField)).value_or(SyncState::local);
    }
    void setSyncState(SyncState value) { setValue(Record::SyncStateField, rawValue(value)); }
    std::optional<QDateTime> lastSyncedAt() const { return optionalDate(Record::LastSyncedAt); }
    void setLastSyncedAt(const std::optional<QDateTime>& value) {
        setValue(Record::LastSyncedAt, toVariant(value));
    }

protected:
    using PersistentModel::PersistentModel;
};

// The stored descriptions of the sync fields, with their declared defaults.
namespace SyncFields {
PropertyDescription firestoreId();
PropertyDescription orgId();
PropertyDescription createdBy();
PropertyDescription syncVersion();
PropertyDescription syncState();
PropertyDescription lastSyncedAt();
// `properties` followed by the six sync fields in their usual order.
std::vector<PropertyDescription> appendedTo(std::vector<PropertyDescription> properties);
} // namespace SyncFields

} // namespace penwick
