// Creating, editing, deleting, duplicating and reordering collections, and the starter library.

#include "templates/TemplateStore.h"

#include "logging/AnalyticsEvent.h"
#include "logging/Log.h"
#include "platform/store/ModelContext.h"
#include "templates/TemplateStoreSupport.h"

#include <algorithm>

namespace penwick {

namespace {

struct Starter {
    const char* name;
    const char* colorHex;
    const char* headerColorHex;
    const char* title;
    const char* body;
};

// The starter library: four collections with one template each, in this order.
constexpr Starter kStarters[] = {
    {"Greetings", "34C759", "2EAD4F", "Welcome Greeting",
     "Hello! Thank you for reaching out. My name is [Name] and I'll be happy to help you today. "
     "How can I assist you?"},
    {"Follow-ups", "007AFF", "2B6CB8", "Follow-up Check",
     "Just checking in to see if everything is working as expected. Please don't hesitate to "
     "reach out if you need any further assistance \u2014 happy to help!"},
    {"General", "FF9500", "CC7700", "Thank You Note",
     "Thank you for your patience. We appreciate your understanding and are glad we could "
     "resolve this for you. Have a wonderful day!"},
    {"Meetings", "AF52DE", "8944AB", "Meeting Summary",
     "Here's a quick recap of our discussion today. Action items are listed below \u2014 please "
     "review and let me know if I missed anything."},
};

QString decimal(std::size_t value) {
    return QString::number(qulonglong(value));
}

} // namespace

void TemplateStore::stamp(TemplateCategory& category) {
    category.setUpdatedAt(ModelClock::now());
    category.setSyncState(SyncState::pendingUpload);
    category.setSyncVersion(category.syncVersion() + 1);
}

qint64 TemplateStore::nextCategoryOrder() const {
    const TemplateCategoryList list = m_categories.value();
    if (list.empty()) {
        return 0;
    }
    qint64 highest = list.front()->sortOrder();
    for (const auto& category : list) {
        highest = std::max(highest, category->sortOrder());
    }
    return highest + 1;
}

Added<TemplateCategory> TemplateStore::addCategory(const QString& name, const QString& colorHex,
                                                   const QString& headerColorHex) {
    auto category = m_context.insert(TemplateCategory::create(name, colorHex, headerColorHex, false,
                                                              nextCategoryOrder(), m_orgId));
    const ChangeOutcome outcome = finish(true, KeywordEffect::none);
    if (outcome == ChangeOutcome::saved) {
        track(analytics::categoryCreated{.categoryId = analyticsId(*category),
                                         .categoryCount = qint64(categories().size())});
    }
    return {category, outcome};
}

ChangeOutcome TemplateStore::updateCategory(const std::shared_ptr<TemplateCategory>& category,
                                            const QString& name, const QString& colorHex,
                                            const QString& headerColorHex) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        Log::warning(Log::Category::app, QStringLiteral("Update category skipped — empty name"));
        return ChangeOutcome::unchanged;
    }
    if (!category || category->isDeleted()) {
        return ChangeOutcome::unchanged;
    }
    category->setName(trimmed);
    category->setColorHex(colorHex);
    category->setHeaderColorHex(headerColorHex);
    stamp(*category);
    const ChangeOutcome outcome = finish(true, KeywordEffect::none);
    if (outcome != ChangeOutcome::saved) {
        return outcome;
    }
    const QString id = analyticsId(*category);
    Log::info(Log::Category::app, QStringLiteral("Updated category"),
              {{QStringLiteral("category"), id}, {QStringLiteral("color"), colorHex}});
    track(analytics::categoryEdited{.categoryId = id});
    return outcome;
}

ChangeOutcome TemplateStore::deleteCategory(const std::shared_ptr<TemplateCategory>& category) {
    if (!category || category->isDeleted() || !category->modelContext()) {
        return ChangeOutcome::unchanged;
    }
    const QString id = analyticsId(*category);
    const qint64 templateCount = qint64(templatesOf(*category).size());
    m_context.remove(category);
    const ChangeOutcome outcome = finish(true);
    if (outcome != ChangeOutcome::saved) {
        return outcome;
    }
    Log::info(Log::Category::app, QStringLiteral("Deleted category"),
              {{QStringLiteral("category"), id},
               {QStringLiteral("templates"), QString::number(templateCount)}});
    track(analytics::categoryDeleted{.categoryId = id, .templateCount = templateCount});
    return outcome;
}

ChangeOutcome TemplateStore::bulkDeleteCategories(const IdentifierSet& ids) {
    if (ids.isEmpty()) {
        return ChangeOutcome::unchanged;
    }
    const TemplateCategoryList shown = filteredCategories();
    TemplateCategoryList doomed = resolveCategories(ids);
    std::erase_if(doomed, [&shown](const auto& category) {
        return std::find(shown.begin(), shown.end(), category) == shown.end();
    });
    if (doomed.empty()) {
        return ChangeOutcome::unchanged;
    }
    for (const auto& category : doomed) {
        m_context.remove(category);
    }
    const ChangeOutcome outcome = finish(true);
    if (outcome == ChangeOutcome::saved) {
        Log::info(Log::Category::app, QStringLiteral("Bulk deleted categories"),
                  {{QStringLiteral("count"), decimal(doomed.size())}});
    }
    return outcome;
}

ChangeOutcome TemplateStore::bulkDuplicateCategories(const IdentifierSet& ids) {
    const TemplateCategoryList sources = resolveCategories(ids);
    if (sources.empty()) {
        return ChangeOutcome::unchanged;
    }
    qint64 nextOrder = nextCategoryOrder();
    for (const auto& source : sources) {
        auto copy = m_context.insert(
            TemplateCategory::create(source->name() + QStringLiteral(" (Copy)"), source->colorHex(),
                                     source->headerColorHex(), false, nextOrder++, m_orgId));
        qint64 position = 0;
        for (const auto& item : sortedTemplatesOf(*source)) {
            m_context.insert(copyTemplate(*item, copy, position++));
        }
    }
    const ChangeOutcome outcome = finish(true, KeywordEffect::none);
    if (outcome == ChangeOutcome::saved) {
        Log::info(Log::Category::app, QStringLiteral("Bulk duplicated categories"),
                  {{QStringLiteral("count"), decimal(sources.size())}});
    }
    return outcome;
}

ChangeOutcome TemplateStore::reorderCategories(const std::shared_ptr<TemplateCategory>& dragged,
                                               const std::shared_ptr<TemplateCategory>& target) {
    TemplateCategoryList list = m_categories.value();
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    const auto from = std::find(list.begin(), list.end(), dragged);
    const auto to = std::find(list.begin(), list.end(), target);
    if (!dragged || !target || from == list.end() || to == list.end() || from == to) {
        return ChangeOutcome::unchanged;
    }
    const auto toIndex = to - list.begin();
    auto moving = *from;
    list.erase(from);
    list.insert(list.begin() + toIndex, std::move(moving));
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->setSortOrder(qint64(i));
    }
    m_categories = std::move(list);
    return finish(false, KeywordEffect::none);
}

void TemplateStore::seedDefaultContent() {
    qint64 sortOrder = 0;
    for (const Starter& starter : kStarters) {
        auto category = TemplateCategory::create(
            QString::fromUtf8(starter.name), QString::fromUtf8(starter.colorHex),
            QString::fromUtf8(starter.headerColorHex), true, sortOrder++, m_orgId);
        TemplateContent content;
        content.body = QString::fromUtf8(starter.body);
        // The counts describe the body like every other template's.
        Template::create(QString::fromUtf8(starter.title), content,
                         LibraryText::wordCount(content.body),
                         LibraryText::characterCount(content.body), 0, category, m_orgId);
        m_context.insert(category);
    }
}

} // namespace penwick
