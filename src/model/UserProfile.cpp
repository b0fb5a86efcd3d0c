#include "model/UserProfile.h"

namespace penwick {

UserProfile::UserProfile() : PersistentModel(entityDescription()) {}

const EntityDescription& UserProfile::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("UserProfile"),
        {
            P::attribute(QStringLiteral("firebaseUID"), AttributeType::Text,
                         StoreDefaults::constant(QString()))
                .unique(),
            P::attribute(QStringLiteral("email"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("displayName"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::optional(QStringLiteral("avatarURL"), AttributeType::Text),
            P::optional(QStringLiteral("activeOrgId"), AttributeType::Text),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::attribute(QStringLiteral("updatedAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
        },
        [] { return std::make_shared<UserProfile>(); });
    return entity;
}

std::shared_ptr<UserProfile> UserProfile::create(const QString& firebaseUID, const QString& email,
                                                 const QString& displayName,
                                                 const std::optional<QString>& avatarURL,
                                                 const std::optional<QString>& activeOrgId) {
    auto p = std::make_shared<UserProfile>();
    p->setFirebaseUID(firebaseUID);
    p->setEmail(email);
    p->setDisplayName(displayName);
    p->setAvatarURL(avatarURL);
    p->setActiveOrgId(activeOrgId);
    const QDateTime now = ModelClock::now();
    p->setCreatedAt(now);
    p->setUpdatedAt(now);
    return p;
}

} // namespace penwick
