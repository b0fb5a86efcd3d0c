#pragma once

#include "model/ModelEnums.h"
#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

// One membership of one account in one organization (unique by organization and account).
class OrganizationMember final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        OrgId,
        UserId,
        Role,
        DisplayName,
        Email,
        JoinedAt,
        InvitedBy,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    OrganizationMember();

    static std::shared_ptr<OrganizationMember> create(const QString& orgId, const QString& userId,
                                                      MemberRole role, const QString& displayName,
                                                      const QString& email,
                                                      const std::optional<QString>& invitedBy);

    QString orgId() const { return text(OrgId); }
    void setOrgId(const QString& value) { setValue(OrgId, value); }
    QString userId() const { return text(UserId); }
    void setUserId(const QString& value) { setValue(UserId, value); }
    MemberRole role() const {
        return fromRawValue<MemberRole>(text(Role)).value_or(MemberRole::viewer);
    }
    void setRole(MemberRole value) { setValue(Role, rawValue(value)); }
    QString displayName() const { return text(DisplayName); }
    void setDisplayName(const QString& value) { setValue(DisplayName, value); }
    QString email() const { return text(Email); }
    void setEmail(const QString& value) { setValue(Email, value); }
    QDateTime joinedAt() const { return date(JoinedAt); }
    void setJoinedAt(const QDateTime& value) { setValue(JoinedAt, value); }
    std::optional<QString> invitedBy() const { return optionalText(InvitedBy); }
    void setInvitedBy(const std::optional<QString>& value) {
        setValue(InvitedBy, toVariant(value));
    }
};

} // namespace penwick
