#pragma once

#include "model/ModelEnums.h"
#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

// One membership of one account in one team (unique by team and account).
class TeamMember final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        TeamId,
        UserId,
        Role,
        AddedAt,
        AddedBy,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    TeamMember();

    QString teamId() const { return text(TeamId); }
    void setTeamId(const QString& value) { setValue(TeamId, value); }
    QString userId() const { return text(UserId); }
    void setUserId(const QString& value) { setValue(UserId, value); }
    TeamRole role() const { return fromRawValue<TeamRole>(text(Role)).value_or(TeamRole::member); }
    void setRole(TeamRole value) { setValue(Role, rawValue(value)); }
    QDateTime addedAt() const { return date(AddedAt); }
    void setAddedAt(const QDateTime& value) { setValue(AddedAt, value); }
    QString addedBy() const { return text(AddedBy); }
    void setAddedBy(const QString& value) { setValue(AddedBy, value); }
};

} // namespace penwick
