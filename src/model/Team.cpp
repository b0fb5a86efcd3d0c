#include "model/Team.h"

namespace penwick {

Team::Team() : PersistentModel(entityDescription()) {}

const EntityDescription& Team::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("Team"),
        {
            P::attribute(QStringLiteral("firestoreId"), AttributeType::Text,
                         StoreDefaults::constant(QString()))
                .unique(),
            P::attribute(QStringLiteral("orgId"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("name"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::optional(QStringLiteral("teamDescription"), AttributeType::Text),
            P::attribute(QStringLiteral("createdBy"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
        },
        [] { return std::make_shared<Team>(); });
    return entity;
}

} // namespace penwick
