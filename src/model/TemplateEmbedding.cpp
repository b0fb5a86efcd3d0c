#include "model/TemplateEmbedding.h"

namespace penwick {

TemplateEmbedding::TemplateEmbedding() : PersistentModel(entityDescription()) {}

const EntityDescription& TemplateEmbedding::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("TemplateEmbedding"),
        {
            P::attribute(QStringLiteral("id"), AttributeType::Uuid, StoreDefaults::newUuid()),
            P::attribute(QStringLiteral("templateId"), AttributeType::Uuid,
                         StoreDefaults::newUuid()),
            P::optional(QStringLiteral("orgId"), AttributeType::Text),
            P::optional(QStringLiteral("teamId"), AttributeType::Text),
            P::attribute(QStringLiteral("modelIdentifier"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("modelVersion"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("dimension"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("vectorNative"), AttributeType::Bytes,
                         StoreDefaults::constant(QByteArray("", 0))),
            P::attribute(QStringLiteral("vectorEnglish"), AttributeType::Bytes,
                         StoreDefaults::constant(QByteArray("", 0))),
            P::attribute(QStringLiteral("nativeScriptCode"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("needsReindex"), AttributeType::Bool,
                         StoreDefaults::constant(false)),
            P::attribute(QStringLiteral("updatedAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::attribute(QStringLiteral("englishModelIdentifier"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
        },
        [] { return std::make_shared<TemplateEmbedding>(); });
    return entity;
}

} // namespace penwick
