#include "model/TeamMember.h"

namespace penwick {

TeamMember::TeamMember() : PersistentModel(entityDescription()) {}

const EntityDescription& TeamMember::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("TeamMember"),
        {
            P::attribute(QStringLiteral("teamId"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("userId"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("role"), AttributeType::Text,
                         StoreDefaults::constant(rawValue(TeamRole::member))),
            P::attribute(QStringLiteral("addedAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::attribute(QStringLiteral("addedBy"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
        },
        [] { return std::make_shared<TeamMember>(); },
        {{QStringLiteral("teamId"), QStringLiteral("userId")}});
    return entity;
}

} // namespace penwick
