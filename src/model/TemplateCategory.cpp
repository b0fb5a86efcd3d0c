#include "model/TemplateCategory.h"

#include "model/Template.h"

#include <algorithm>

namespace penwick {

TemplateCategory::TemplateCategory() : SyncedModel(entityDescription()) {}

const EntityDescription& TemplateCategory::entityDescription() {
    using P = PropertyDescription;
    static const EntityDescription entity(
        QStringLiteral("TemplateCategory"),
        {
            P::attribute(QStringLiteral("name"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("colorHex"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("headerColorHex"), AttributeType::Text,
                         StoreDefaults::constant(QString())),
            P::attribute(QStringLiteral("isExpanded"), AttributeType::Bool,
                         StoreDefaults::constant(false)),
            P::attribute(QStringLiteral("sortOrder"), AttributeType::Integer,
                         StoreDefaults::constant(qint64(0))),
            P::toMany(QStringLiteral("templates"), &Template::entityDescription,
                      QStringLiteral("category"), DeleteRule::Cascade),
            P::attribute(QStringLiteral("createdAt"), AttributeType::Date,
                         StoreDefaults::currentDate()),
            SyncFields::firestoreId(),
            SyncFields::orgId(),
            P::optional(QStringLiteral("teamId"), AttributeType::Text),
            SyncFields::createdBy(),
            P::optional(QStringLiteral("updatedAt"), AttributeType::Date),
            SyncFields::syncVersion(),
            SyncFields::syncState(),
            SyncFields::lastSyncedAt(),
        },
        [] { return std::make_shared<TemplateCategory>(); });
    return entity;
}

std::shared_ptr<TemplateCategory> TemplateCategory::create(const QString& name,
                                                           const QString& colorHex,
                                                           const QString& headerColorHex,
                                                           bool isExpanded, qint64 sortOrder,
                                                           const std::optional<QString>& orgId) {
    auto c = std::make_shared<TemplateCategory>();
    c->setName(name);
    c->setColorHex(colorHex);
    c->setHeaderColorHex(headerColorHex);
    c->setIsExpanded(isExpanded);
    c->setSortOrder(sortOrder);
    c->setCreatedAt(ModelClock::now());
    c->setOrgId(orgId);
    c->setTeamId(std::nullopt);
    c->setCreatedBy(std::nullopt);
    c->setSyncVersion(0);
    c->setSyncState(SyncState::local);
    return c;
}

std::vector<std::shared_ptr<Template>> TemplateCategory::sortedTemplates() const {
    // Each order is read once: a read goes through the record's value table, and a sort would
    // read every order about log2(n) times.
    auto items = templates();
    std::vector<std::pair<qint64, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        keys.emplace_back(items[i]->sortOrder(), i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<Template>> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys) {
        sorted.push_back(std::move(items[key.second]));
    }
    return sorted;
}

std::vector<std::shared_ptr<Template>> TemplateCategory::templates() const {
    return relatedManyAs<Template>(Templates);
}

} // namespace penwick
