#include "model/StyleEmbedding.h"

namespace penwick {

StyleEmbedding::StyleEmbedding() : PersistentModel(entityDescription()) {}

const EntityDescription& StyleEmbedding::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("StyleEmbedding"),
        {
            P::attribute(QStringLiteral("id"), AttributeType::Uuid, StoreDefaults::newUuid()),
            P::attribute(QStringLiteral("styleId"), AttributeType::Uuid, StoreDefaults::newUuid()),
            P::optional(QStringLiteral("orgId"), AttributeType::Text),
            P::attribute(QStringLiteral("modelIdentifier"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("modelVersion"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("dimension"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("vector"), AttributeType::Bytes,
                         StoreDefaults::constant(QByteArray("", 0))),
            P::attribute(QStringLiteral("nativeScriptCode"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("needsReindex"), AttributeType::Bool,
                         StoreDefaults::constant(false)),
            P::attribute(QStringLiteral("updatedAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
        },
        [] { return std::make_shared<StyleEmbedding>(); });
    return entity;
}

} // namespace penwick
