#include "model/TemplateTranslation.h"

#include "model/Template.h"

namespace penwick {

TemplateTranslation::TemplateTranslation() : SyncedModel(entityDescription()) {}

const EntityDescription& TemplateTranslation::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("TemplateTranslation"),
        SyncFields::appendedTo({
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
        }),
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
