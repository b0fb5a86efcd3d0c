#include "model/TemplateTranslation.h"

#include "model/Template.h"

namespace penwick {

TemplateTranslation::TemplateTranslation() : PersistentModel(entityDescription()) {}

const EntityDescription& TemplateTranslation::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("TemplateTranslation"),
        {
            P::toOne(QStringLiteral("template"), &Template::entityDescription,
                     QStringLiteral("translations")),
            P::attribute(QStringLiteral("languageCode"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("languageName"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("sourceVersionNumber"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("plainBody"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::optional(QStringLiteral("richBody"), AttributeType::Bytes),
            P::optional(QStringLiteral("annotationsData"), AttributeType::Bytes),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::optional(QStringLiteral("updatedAt"), AttributeType::Date),
            P::optional(QStringLiteral("firestoreId"), AttributeType::Text),
            P::optional(QStringLiteral("orgId"), AttributeType::Text),
            P::optional(QStringLiteral("createdBy"), AttributeType::Text),
            P::attribute(QStringLiteral("syncVersion"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("syncState"), AttributeType::Text,
                         StoreDefaults::constant(rawValue(SyncState::local))),
            P::optional(QStringLiteral("lastSyncedAt"), AttributeType::Date),
        },
        [] { return std::make_shared<TemplateTranslation>(); });
    return entity;
}

std::shared_ptr<Template> TemplateTranslation::parentTemplate() const {
    return relatedOneAs<Template>(TemplateRef);
}

void TemplateTranslation::setParentTemplate(const std::shared_ptr<Template>& value) {
    setRelatedOne(TemplateRef, value);
}

} // namespace penwick
