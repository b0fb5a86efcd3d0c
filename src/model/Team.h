#pragma once

#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

// A team inside an organization; one per team id.
class Team final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        FirestoreId,
        OrgId,
        Name,
        TeamDescription,
        CreatedBy,
        CreatedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    Team();

    QString firestoreId() const { return text(FirestoreId); }
    void setFirestoreId(const QString& value) { setValue(FirestoreId, value); }
    QString orgId() const { return text(OrgId); }
    void setOrgId(const QString& value) { setValue(OrgId, value); }
    QString name() const { return text(Name); }
    void setName(const QString& value) { setValue(Name, value); }
    std::optional<QString> teamDescription() const { return optionalText(TeamDescription); }
    void setTeamDescription(const std::optional<QString>& value) {
        setValue(TeamDescription, toVariant(value));
    }
    QString createdBy() const { return text(CreatedBy); }
    void setCreatedBy(const QString& value) { setValue(CreatedBy, value); }
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
};

} // namespace penwick
