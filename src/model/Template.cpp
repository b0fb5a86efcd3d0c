#include "model/Template.h"

#include "model/TemplateCategory.h"
#include "model/TemplateTranslation.h"
#include "model/TemplateVersion.h"

namespace penwick {

Template::Template() : SyncedModel(entityDescription()) {}

const EntityDescription& Template::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("Template"),
        {
            P::attribute(QStringLiteral("title"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("body"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::optional(QStringLiteral("richBody"), AttributeType::Bytes),
            P::optional(QStringLiteral("richBodyJSON"), AttributeType::Bytes),
            P::optional(QStringLiteral("richBodyHTML"), AttributeType::Text),
            P::optional(QStringLiteral("richBodyOriginal"), AttributeType::Bytes),
            P::optional(QStringLiteral("annotationsData"), AttributeType::Bytes),
            P::attribute(QStringLiteral("currentVersion"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("wordCount"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("charCount"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::attribute(QStringLiteral("usageCount"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::optional(QStringLiteral("lastUsed"), AttributeType::Date),
            P::attribute(QStringLiteral("isFavorite"), AttributeType::Bool,
                         StoreDefaults::constant(false)),
            P::attribute(QStringLiteral("isPinned"), AttributeType::Bool,
                         StoreDefaults::constant(false)),
            P::attribute(QStringLiteral("sortOrder"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::toOne(QStringLiteral("category"), &TemplateCategory::entityDescription,
                     QStringLiteral("templates")),
            P::toMany(QStringLiteral("versions"), &TemplateVersion::entityDescription,
                      QStringLiteral("template"), DeleteRule::Cascade),
            P::toMany(QStringLiteral("translations"), &TemplateTranslation::entityDescription,
                      QStringLiteral("template"), DeleteRule::Cascade),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            P::attribute(QStringLiteral("stableId"), AttributeType::Uuid, StoreDefaults::newUuid()),
            P::optional(QStringLiteral("snippetKeyword"), AttributeType::Text),
            P::optional(QStringLiteral("sourceLanguage"), AttributeType::Text),
            SyncFields::firestoreId(),
            SyncFields::orgId(),
            P::optional(QStringLiteral("teamId"), AttributeType::Text),
            SyncFields::createdBy(),
            P::optional(QStringLiteral("lastEditedBy"), AttributeType::Text),
            P::optional(QStringLiteral("updatedAt"), AttributeType::Date),
            SyncFields::syncVersion(),
            SyncFields::syncState(),
            SyncFields::lastSyncedAt(),
        },
        [] { return std::make_shared<Template>(); });
    return entity;
}

std::shared_ptr<Template> Template::create(const QString& title, const TemplateContent& content,
                                           qint64 wordCount, qint64 charCount, qint64 sortOrder,
                                           const std::shared_ptr<TemplateCategory>& category,
                                           const std::optional<QString>& orgId) {
    // Every other field keeps its declared default: version, usage and sync counters 0, not used,
    // not favourite or pinned, no team or creator, sync state local, a fresh random `stableId`
    // and `createdAt` the present time.
    auto t = std::make_shared<Template>();
    t->setTitle(title);
    t->setBody(content.body);
    t->setRichBody(content.richBody);
    t->setRichBodyJSON(content.richBodyJSON);
    t->setRichBodyHTML(content.richBodyHTML);
    t->setRichBodyOriginal(content.richBodyOriginal);
    t->setAnnotationsData(content.annotationsData);
    t->setWordCount(wordCount);
    t->setCharCount(charCount);
    t->setSortOrder(sortOrder);
    t->setCategory(category);
    t->setOrgId(orgId);
    return t;
}

TemplateContent Template::content() const {
    return {body(),         richBody(),         richBodyJSON(),
            richBodyHTML(), richBodyOriginal(), annotationsData()};
}

std::shared_ptr<TemplateCategory> Template::category() const {
    return relatedOneAs<TemplateCategory>(Category);
}

void Template::setCategory(const std::shared_ptr<TemplateCategory>& value) {
    setRelatedOne(Category, value);
}

std::vector<std::shared_ptr<TemplateVersion>> Template::versions() const {
    return relatedManyAs<TemplateVersion>(Versions);
}

std::vector<std::shared_ptr<TemplateTranslation>> Template::translations() const {
    return relatedManyAs<TemplateTranslation>(Translations);
}

} // namespace penwick
