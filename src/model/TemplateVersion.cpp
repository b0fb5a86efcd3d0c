#include "model/TemplateVersion.h"

#include "model/Template.h"

namespace penwick {

TemplateVersion::TemplateVersion() : SyncedModel(entityDescription()) {}

const EntityDescription& TemplateVersion::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("TemplateVersion"),
        SyncFields::appendedTo({
            P::toOne(QStringLiteral("template"), &Template::entityDescription,
                     QStringLiteral("versions")),
            P::attribute(QStringLiteral("versionNumber"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::optional(QStringLiteral("richBody"), AttributeType::Bytes),
            P::attribute(QStringLiteral("plainBody"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("title"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::optional(QStringLiteral("changeNote"), AttributeType::Text),
        }),
        [] { return std::make_shared<TemplateVersion>(); });
    return entity;
}

std::shared_ptr<TemplateVersion>
TemplateVersion::create(const std::shared_ptr<Template>& parent, qint64 versionNumber,
                        const std::optional<QByteArray>& richBody, const QString& plainBody,
                        const QString& title, const std::optional<QString>& changeNote,
                        const std::optional<QString>& createdBy) {
    auto v = std::make_shared<TemplateVersion>();
    v->setParentTemplate(parent);
    v->setVersionNumber(versionNumber);
    v->setRichBody(richBody);
    v->setPlainBody(plainBody);
    v->setTitle(title);
    v->setCreatedAt(ModelClock::now());
    v->setChangeNote(changeNote);
    v->setCreatedBy(createdBy);
    v->setSyncVersion(0);
    v->setSyncState(SyncState::local);
    return v;
}

std::shared_ptr<Template> TemplateVersion::parentTemplate() const {
    return relatedOneAs<Template>(TemplateRef);
}

void TemplateVersion::setParentTemplate(const std::shared_ptr<Template>& value) {
    setRelatedOne(TemplateRef, value);
}

} // namespace penwick
