#pragma once

#include "platform/store/PersistentModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace penwick {

// The local profile of a signed-in account; one per account id.
class UserProfile final : public PersistentModel {
public:
    // Stored properties in schema order.
    enum Property {
        FirebaseUID,
        Email,
        DisplayName,
        AvatarURL,
        ActiveOrgId,
        CreatedAt,
        UpdatedAt,
    };

    static const EntityDescription& entityDescription();
    // A record with every declared default, as the store restores it before adopting its values.
    UserProfile();

    static std::shared_ptr<UserProfile> create(const QString& firebaseUID, const QString& email,
                                               const QString& displayName,
                                               const std::optional<QString>& avatarURL,
                                               const std::optional<QString>& activeOrgId);

    QString firebaseUID() const { return text(FirebaseUID); }
    void setFirebaseUID(const QString& value) { setValue(FirebaseUID, value); }
    QString email() const { return text(Email); }
    void setEmail(const QString& value) { setValue(Email, value); }
    QString displayName() const { return text(DisplayName); }
    void setDisplayName(const QString& value) { setValue(DisplayName, value); }
    std::optional<QString> avatarURL() const { return optionalText(AvatarURL); }
    void setAvatarURL(const std::optional<QString>& value) {
        setValue(AvatarURL, toVariant(value));
    }
    std::optional<QString> activeOrgId() const { return optionalText(ActiveOrgId); }
    void setActiveOrgId(const std::optional<QString>& value) {
        setValue(ActiveOrgId, toVariant(value));
    }
    QDateTime createdAt() const { return date(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime updatedAt() const { return date(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }
};

} // namespace penwick
