#include "model/Invitation.h"

namespace penwick {

Invitation::Invitation() : PersistentModel(entityDescription()) {}

const EntityDescription& Invitation::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("Invitation"),
        {
            P::attribute(QStringLiteral("firestoreId"), AttributeType::Text,
                         StoreDefaults::constant(QString()))
                .unique(),
            P::attribute(QStringLiteral("orgId"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("email"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("role"), AttributeType::Text,
                         StoreDefaults::constant(rawValue(MemberRole::viewer))),
            P::optional(QStringLiteral("teamId"), AttributeType::Text),
            P::attribute(QStringLiteral("invitedBy"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("status"), AttributeType::Text,
                         StoreDefaults::constant(rawValue(InvitationStatus::pending))),
            P::optional(QStringLiteral("token"), AttributeType::Text),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::attribute(QStringLiteral("expiresAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
        },
        [] { return std::make_shared<Invitation>(); });
    return entity;
}

} // namespace penwick
