// Creating, using, deleting, autosaving, versioning and reverting templates.

#include "templates/TemplateStore.h"

#include "logging/AnalyticsEvent.h"
#include "logging/Log.h"
#include "model/TemplateVersion.h"
#include "platform/store/ModelContext.h"
#include "settings/ActivationTracker.h"
#include "settings/DailyActivityTracker.h"
#include "templates/SnippetKeywordCache.h"
#include "templates/TemplateStoreSupport.h"

namespace penwick {

void TemplateStore::stamp(Template& item) {
    item.setUpdatedAt(ModelClock::now());
    item.setSyncState(SyncState::pendingUpload);
    item.setSyncVersion(item.syncVersion() + 1);
}

void TemplateStore::writeContent(Template& item, const QString& title,
                                 const TemplateContent& content,
                                 const std::optional<QString>& snippetKeyword) {
    const QString body = plainBody(content);
    item.setTitle(title);
    item.setBody(body);
    item.setRichBody(content.richBody);
    item.setRichBodyJSON(content.richBodyJSON);
    item.setRichBodyHTML(content.richBodyHTML);
    item.setRichBodyOriginal(content.richBodyOriginal);
    item.setAnnotationsData(content.annotationsData);
    item.setSnippetKeyword(snippetKeyword);
    item.setWordCount(LibraryText::wordCount(body));
    item.setCharCount(LibraryText::characterCount(body));
}

void TemplateStore::updateKeywordCache(const Template& item) const {
    if (const auto cache = m_keywordCache.lock()) {
        cache->updateCache(item);
    }
}

Added<Template> TemplateStore::addTemplate(const std::shared_ptr<TemplateCategory>& category,
                                           const QString& title, const TemplateContent& content,
                                           const std::optional<QString>& snippetKeyword) {
    return addTemplates(category, {NewTemplate{title, content, snippetKeyword}}).front();
}

std::vector<Added<Template>>
TemplateStore::addTemplates(const std::shared_ptr<TemplateCategory>& category,
                            const std::vector<NewTemplate>& items) {
    return addTemplatesPart(category, items, 0, -1);
}

std::vector<Added<Template>>
TemplateStore::addTemplatesPart(const std::shared_ptr<TemplateCategory>& category,
                                const std::vector<NewTemplate>& items, qint64 offset,
                                qint64 total) {
    std::vector<Added<Template>> results(items.size());
    std::vector<std::size_t> accepted;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (isBlankTitle(items[i].title)) {
            Log::warning(Log::Category::app, QStringLiteral("Blocked addTemplate — empty title"));
        } else {
            accepted.push_back(i);
        }
    }
    if (accepted.empty()) {
        return results;
    }
    if (!category || category->isDeleted()) {
        Log::warning(Log::Category::app, QStringLiteral("Blocked addTemplate — no collection"));
        return results;
    }
    // Each new template goes first; the others move down one place per new one (once, for all
    // the parts).
    const qint64 added = total < 0 ? qint64(accepted.size()) : total;
    if (offset == 0) {
        for (const auto& other : templatesOf(*category)) {
            other->setSortOrder(other->sortOrder() + added);
        }
    }
    qint64 order = added - offset;
    for (const std::size_t i : accepted) {
        const NewTemplate& draft = items[i];
        TemplateContent content = draft.content;
        if (!draft.plainBodyKnown)
            content.body = plainBody(content);
        auto item =
            Template::create(draft.title, content, LibraryText::wordCount(content.body),
                             LibraryText::characterCount(content.body), --order, category, m_orgId);
        item->setSnippetKeyword(draft.snippetKeyword);
        results[i].record = m_context.insert(item);
    }
    const ChangeOutcome outcome = finish(true, KeywordEffect::toldToCache);
    for (const std::size_t i : accepted) {
        results[i].outcome = outcome;
    }
    if (outcome != ChangeOutcome::saved) {
        return results;
    }
    for (const std::size_t i : accepted) {
        updateKeywordCache(*results[i].record);
    }
    if (const auto tracker = m_activationTracker.lock()) {
        tracker->complete(ActivationMilestone::templateCreated);
    }
    if (m_analyticsService) {
        const QString categoryId = analyticsId(*category);
        for (const std::size_t i : accepted) {
            const Template& item = *results[i].record;
            track(analytics::templateCreated{.templateId = analyticsId(item),
                                             .categoryId = categoryId,
                                             .hasSnippet = items[i].snippetKeyword.has_value(),
                                             .hasRichBody = items[i].content.richBody.has_value(),
                                             .wordCount = item.wordCount(),
                                             .charCount = item.charCount(),
                                             .source = QStringLiteral("main_app"),
                                             .isOrgTemplate = m_orgId.has_value()});
        }
    }
    return results;
}

ChangeOutcome TemplateStore::recordTemplateUse(const std::shared_ptr<Template>& item,
                                               const QString& source) {
    if (!item || item->isDeleted()) {
        return ChangeOutcome::unchanged;
    }
    // A derived field brought in line, not an edit: no stamp.
    const bool bodyChanged = refreshPlainBody(*item);
    item->setUsageCount(item->usageCount() + 1);
    item->setLastUsed(ModelClock::now());
    const ChangeOutcome outcome =
        finish(false, bodyChanged ? KeywordEffect::toldToCache : KeywordEffect::none);
    if (outcome != ChangeOutcome::saved) {
        return outcome;
    }
    if (bodyChanged) {
        updateKeywordCache(*item);
    }
    if (const auto tracker = m_activityTracker.lock()) {
        tracker->recordTemplateUse();
    }
    track(analytics::templateUsed{
        .templateId = analyticsId(*item), .usageCount = item->usageCount(), .source = source});
    return outcome;
}

ChangeOutcome TemplateStore::deleteTemplate(const std::shared_ptr<Template>& item) {
    if (!item || item->isDeleted() || !item->modelContext()) {
        return ChangeOutcome::unchanged;
    }
    const QString id = analyticsId(*item);
    const bool wasPinned = item->isPinned();
    const qint64 usageCount = item->usageCount();
    const bool hadSnippet = item->snippetKeyword().has_value();
    m_context.remove(item);
    const ChangeOutcome outcome = finish(true, KeywordEffect::toldToCache);
    if (outcome != ChangeOutcome::saved) {
        return outcome;
    }
    updateKeywordCache(*item);
    Log::info(Log::Category::app, QStringLiteral("Deleted template"),
              {{QStringLiteral("template"), id}});
    track(analytics::templateDeleted{.templateId = id,
                                     .wasPinned = wasPinned,
                                     .usageCount = usageCount,
                                     .hadSnippet = hadSnippet,
                                     .isBulk = false});
    return outcome;
}

ChangeOutcome TemplateStore::autosaveTemplate(const std::shared_ptr<Template>& item,
                                              const QString& title, const TemplateContent& content,
                                              const std::optional<QString>& snippetKeyword) {
    if (isBlankTitle(title)) {
        Log::debug(Log::Category::app, QStringLiteral("Blocked autosaveTemplate — empty title"));
        return ChangeOutcome::unchanged;
    }
    if (!item || item->isDeleted()) {
        return ChangeOutcome::unchanged;
    }
    writeContent(*item, title, content, snippetKeyword);
    stamp(*item);
    const ChangeOutcome outcome = finish(false, KeywordEffect::toldToCache);
    if (outcome == ChangeOutcome::saved) {
        updateKeywordCache(*item);
    }
    return outcome;
}

ChangeOutcome TemplateStore::saveVersion(const std::shared_ptr<Template>& item,
                                         const QString& title, const TemplateContent& content,
                                         const std::optional<QString>& snippetKeyword,
                                         const std::optional<QString>& changeNote) {
    if (!item || item->isDeleted()) {
        return ChangeOutcome::unchanged;
    }
    writeContent(*item, title, content, snippetKeyword);
    item->setCurrentVersion(item->currentVersion() + 1);
    stamp(*item);
    m_context.insert(TemplateVersion::create(item, item->currentVersion(), content.richBody,
                                             item->body(), title, changeNote, std::nullopt));
    const ChangeOutcome outcome = finish(false, KeywordEffect::toldToCache);
    if (outcome != ChangeOutcome::saved) {
        return outcome;
    }
    updateKeywordCache(*item);
    if (const auto tracker = m_activityTracker.lock()) {
        tracker->recordEdit();
    }
    track(analytics::templateEdited{.templateId = analyticsId(*item),
                                    .editType = QStringLiteral("versioned"),
                                    .wordCountDelta = 0,
                                    .charCountDelta = 0,
                                    .hasChangeNote = changeNote.has_value(),
                                    .versionNumber = item->currentVersion()});
    return outcome;
}

ChangeOutcome TemplateStore::revertTemplate(const std::shared_ptr<Template>& item,
                                            const EditorSnapshot& snapshot) {
    if (!item || item->isDeleted()) {
        return ChangeOutcome::unchanged;
    }
    if (sameText(item->title(), snapshot.title) && item->content() == snapshot.content &&
        sameText(item->snippetKeyword(), snapshot.snippetKeyword)) {
        Log::debug(Log::Category::app,
                   QStringLiteral("revertTemplate skipped — fields already match snapshot"));
        return ChangeOutcome::unchanged;
    }
    writeContent(*item, snapshot.title, snapshot.content, snapshot.snippetKeyword);
    stamp(*item);
    const ChangeOutcome outcome = finish(false, KeywordEffect::toldToCache);
    if (outcome != ChangeOutcome::saved) {
        return outcome;
    }
    updateKeywordCache(*item);
    Log::info(Log::Category::app, QStringLiteral("Reverted template to snapshot"));
    return outcome;
}

} // namespace penwick
