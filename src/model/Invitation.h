#pragma once

#include "model/ModelEnums.h"
#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

// An invitation to an organization; one per invitation id. Nothing expires it by itself.
class Invitation final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        FirestoreId,
        OrgId,
        Email,
        Role,
        TeamId,
        InvitedBy,
        Status,
        Token,
        CreatedAt,
        ExpiresAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    Invitation();

    QString firestoreId() const { return text(FirestoreId); }
    void setFirestoreId(const QString& value) { setValue(FirestoreId, value); }
    QString orgId() const { return text(OrgId); }
    void setOrgId(const QString& value) { setValue(OrgId, value); }
    QString email() const { return text(Email); }
    void setEmail(const QString& value) { setValue(Email, value); }
    MemberRole role() const {
        return fromRawValue<MemberRole>(text(Role)).value_or(MemberRole::viewer);
    }
    void setRole(MemberRole value) { setValue(Role, rawValue(value)); }
    std::optional<QString> teamId() const { return optionalText(TeamId); }
    void setTeamId(const std::optional<QString>& value) { setValue(TeamId, toVariant(value)); }
    QString invitedBy() const { return text(InvitedBy); }
    void setInvitedBy(const QString& value) { setValue(InvitedBy, value); }
    InvitationStatus status() const {
        return fromRawValue<InvitationStatus>(text(Status)).value_or(InvitationStatus::pending);
    }
    void setStatus(InvitationStatus value) { setValue(Status, rawValue(value)); }
    std::optional<QString> token() const { return optionalText(Token); }
    void setToken(const std::optional<QString>& value) { setValue(Token, toVariant(value)); }
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime expiresAt() const { return date(ExpiresAt); }
    void setExpiresAt(const QDateTime& value) { setValue(ExpiresAt, value); }
};

} // namespace penwick
