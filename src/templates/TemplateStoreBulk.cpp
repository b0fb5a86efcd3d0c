// Reordering and moving templates, and the bulk actions on the template selection.

#include "templates/TemplateStore.h"

#include "logging/AnalyticsEvent.h"
#include "logging/Log.h"
#include "platform/store/ModelContext.h"

#include <unordered_set>

namespace penwick {

namespace {

// Puts the item at `from` where the item at `to` stands: after it when it came before it, before
// it otherwise. Both cases land the item at index `to` once it is out of the list.
template <typename Item> void moveOnto(std::vector<Item>& items, std::size_t from, std::size_t to) {
    Item dragged = std::move(items[from]);
    items.erase(items.begin() + std::ptrdiff_t(from));
    items.insert(items.begin() + std::ptrdiff_t(to), std::move(dragged));
}

template <typename Item>
std::optional<std::size_t> positionOf(const std::vector<Item>& items, const Item& item) {
    const auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? std::nullopt
                                : std::optional<std::size_t>(std::size_t(found - items.begin()));
}

QString decimal(std::size_t value) {
    return QString::number(qulonglong(value));
}

} // namespace

std::shared_ptr<Template> TemplateStore::copyTemplate(const Template& source,
                                                      const std::shared_ptr<TemplateCategory>& into,
                                                      qint64 sortOrder) const {
    TemplateContent content;
    content.body = source.body();
    content.richBody = source.richBody();
    content.annotationsData = source.annotationsData();
    content.body = plainBody(content);
    // The counts describe the copied body, so they are worked out again rather than left at 0.
    return Template::create(source.title() + QStringLiteral(" (Copy)"), content,
                            LibraryText::wordCount(content.body),
                            LibraryText::characterCount(content.body), sortOrder, into, m_orgId);
}

ChangeOutcome TemplateStore::reorderTemplates(const std::shared_ptr<Template>& dragged,
                                              const std::shared_ptr<Template>& target,
                                              const TemplateCategory& category) {
    TemplateList items = sortedTemplatesOf(category);
    const auto from = positionOf(items, dragged);
    const auto to = positionOf(items, target);
    if (!from || !to || *from == *to) {
        return ChangeOutcome::unchanged;
    }
    moveOnto(items, *from, *to);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i]->setSortOrder(qint64(i));
    }
    return finish(false, KeywordEffect::none);
}

ChangeOutcome TemplateStore::moveTemplate(const std::shared_ptr<Template>& item,
                                          const std::shared_ptr<TemplateCategory>& destination,
                                          std::optional<qint64> sortOrder) {
    if (!item || item->isDeleted() || !destination || destination->isDeleted() ||
        categoryOf(*item) == destination) {
        return ChangeOutcome::unchanged;
    }
    item->setCategory(destination);
    // Counted with the moved template, so it sorts after every template already there.
    item->setSortOrder(sortOrder.value_or(qint64(templatesOf(*destination).size())));
    stamp(*item);
    const ChangeOutcome outcome = finish(true, KeywordEffect::none);
    if (outcome != ChangeOutcome::saved) {
        return outcome;
    }
    const QString templateId = analyticsId(*item);
    const QString categoryId = analyticsId(*destination);
    Log::info(Log::Category::app, QStringLiteral("Moved template to category"),
              {{QStringLiteral("template"), templateId}, {QStringLiteral("category"), categoryId}});
    track(analytics::templateMoved{.templateId = templateId, .toCategoryId = categoryId});
    return outcome;
}

ChangeOutcome TemplateStore::bulkDeleteTemplates(const IdentifierSet& ids) {
    if (ids.isEmpty()) {
        return ChangeOutcome::unchanged;
    }
    std::unordered_set<const Template*> shown;
    for (const auto& item : visibleTemplates()) {
        shown.insert(item.get());
    }
    const TemplateList doomed =
        resolveTemplates(ids, [&shown](const Template& item) { return shown.count(&item) > 0; });
    if (doomed.empty()) {
        return ChangeOutcome::unchanged;
    }
    for (const auto& item : doomed) {
        m_context.remove(item);
    }
    const ChangeOutcome outcome = finish(true, KeywordEffect::toldToCache);
    if (outcome == ChangeOutcome::saved) {
        for (const auto& item : doomed) {
            updateKeywordCache(*item);
        }
        Log::info(Log::Category::app, QStringLiteral("Bulk deleted templates"),
                  {{QStringLiteral("count"), decimal(doomed.size())}});
    }
    return outcome;
}

ChangeOutcome
TemplateStore::bulkMoveTemplates(const IdentifierSet& ids,
                                 const std::shared_ptr<TemplateCategory>& destination) {
    if (!destination || destination->isDeleted()) {
        return ChangeOutcome::unchanged;
    }
    const TemplateList selected = resolveTemplates(ids, nullptr);
    if (selected.empty()) {
        return ChangeOutcome::unchanged;
    }
    qint64 nextOrder = qint64(templatesOf(*destination).size());
    for (const auto& item : selected) {
        if (categoryOf(*item) == destination) {
            continue;
        }
        item->setCategory(destination);
        item->setSortOrder(nextOrder++);
        stamp(*item);
    }
    const ChangeOutcome outcome = finish(true, KeywordEffect::none);
    if (outcome == ChangeOutcome::saved) {
        Log::info(Log::Category::app, QStringLiteral("Bulk moved templates"),
                  {{QStringLiteral("count"), decimal(selected.size())},
                   {QStringLiteral("to"), analyticsId(*destination)}});
    }
    return outcome;
}

ChangeOutcome TemplateStore::bulkPinTemplates(const IdentifierSet& ids) {
    const TemplateList changing =
        resolveTemplates(ids, [](const Template& item) { return !item.isPinned(); });
    if (changing.empty()) {
        return ChangeOutcome::unchanged;
    }
    for (const auto& item : changing) {
        item->setIsPinned(true);
        stamp(*item);
    }
    const ChangeOutcome outcome = finish(true, KeywordEffect::none);
    if (outcome == ChangeOutcome::saved) {
        Log::info(Log::Category::app, QStringLiteral("Bulk pinned templates"),
                  {{QStringLiteral("count"), decimal(changing.size())}});
    }
    return outcome;
}

ChangeOutcome TemplateStore::bulkUnpinTemplates(const IdentifierSet& ids) {
    const TemplateList changing =
        resolveTemplates(ids, [](const Template& item) { return item.isPinned(); });
    if (changing.empty()) {
        return ChangeOutcome::unchanged;
    }
    for (const auto& item : changing) {
        item->setIsPinned(false);
        stamp(*item);
    }
    const ChangeOutcome outcome = finish(true, KeywordEffect::none);
    if (outcome == ChangeOutcome::saved) {
        Log::info(Log::Category::app, QStringLiteral("Bulk unpinned templates"),
                  {{QStringLiteral("count"), decimal(changing.size())}});
    }
    return outcome;
}

ChangeOutcome TemplateStore::bulkDuplicateTemplates(const IdentifierSet& ids) {
    const TemplateList selected = resolveTemplates(ids, nullptr);
    if (selected.empty()) {
        return ChangeOutcome::unchanged;
    }
    for (const auto& source : selected) {
        const auto category = categoryOf(*source);
        if (!category) {
            continue;
        }
        m_context.insert(copyTemplate(*source, category, qint64(templatesOf(*category).size())));
    }
    const ChangeOutcome outcome = finish(true, KeywordEffect::none);
    if (outcome == ChangeOutcome::saved) {
        Log::info(Log::Category::app, QStringLiteral("Bulk duplicated templates"),
                  {{QStringLiteral("count"), decimal(selected.size())}});
    }
    return outcome;
}

} // namespace penwick
