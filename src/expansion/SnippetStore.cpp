#include "expansion/SnippetStore.h"

#include "logging/Log.h"
#include "model/Template.h"
#include "model/WorkspaceManager.h"
#include "platform/store/FetchDescriptor.h"
#include "platform/store/ModelContext.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"

#include <algorithm>

namespace penwick {

namespace {
constexpr auto snippets = Log::Category::snippets;
}

SnippetStore::SnippetStore(NotificationCenter& notifications, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_notifications(notifications), m_scheduler(scheduler) {}

SnippetStore::~SnippetStore() {
    stopObservingTemplateChanges();
    if (m_managerConnection)
        disconnect(m_managerConnection);
}

void SnippetStore::configure(ModelContext* context, std::optional<QString> orgId,
                             std::weak_ptr<TemplateStore> templateStore) {
    const bool changed = context != m_context || orgId != m_orgId;
    m_context = context;
    m_orgId = std::move(orgId);
    m_templateStore = std::move(templateStore);
    if (changed) {
        // Nothing of the previous workspace may expand, not even while the rebuild fails.
        matcher.cache.clear();
        matcher.reset();
    }
    rebuildCache();
}

void SnippetStore::followWorkspaces(WorkspaceManager& manager) {
    if (m_managerConnection)
        disconnect(m_managerConnection);
    m_manager = &manager;
    auto apply = [this] {
        if (!m_manager)
            return;
        const auto store = TemplatesAssembly::currentStore(*m_manager);
        if (!store) {
            configure(nullptr, std::nullopt, {});
            return;
        }
        configure(&store->modelContext(), store->orgId(), store);
    };
    m_managerConnection = connect(&manager, &WorkspaceManager::currentStoreChanged, this, apply);
    apply();
}

bool SnippetStore::qualifies(const Template& item) const {
    return !item.isDeleted() && item.orgId() == m_orgId &&
           SnippetMatcher::isValidKeyword(item.snippetKeyword().value_or(QString()));
}

SnippetMatcher::SnippetEntry SnippetStore::entryFor(const Template& item) {
    SnippetMatcher::SnippetEntry entry;
    entry.body = item.body();
    entry.richBody = item.richBody();
    entry.richBodyJSON = item.richBodyJSON();
    entry.richBodyHTML = item.richBodyHTML();
    entry.annotationsData = item.annotationsData();
    entry.title = item.title();
    entry.persistentModelID = item.persistentModelID();
    return entry;
}

void SnippetStore::rebuildCache() {
    if (!m_context) {
        Log::warning(snippets, QStringLiteral("Cannot rebuild cache — modelContext not set"));
        return;
    }
    std::vector<std::shared_ptr<Template>> templates;
    try {
        // Only the workspace's templates that have a keyword: most have none, and reading the
        // whole library here held up the library's first paint.
        templates = m_context->fetch<Template>(
            FetchDescriptor()
                .where(Predicate::isNotNull(QStringLiteral("snippetKeyword")))
                .where(Predicate::equal(QStringLiteral("orgId"),
                                        m_orgId ? QVariant(*m_orgId) : QVariant())));
    } catch (const Error& error) {
        Log::error(snippets, QStringLiteral("Failed to fetch templates for snippet cache"),
                   LogError(error), {{QStringLiteral("error"), error.userMessage()}});
        return;
    }
    // Oldest first, so the template that had a keyword first keeps it at every rebuild.
    std::sort(templates.begin(), templates.end(), [](const auto& a, const auto& b) {
        return a->persistentModelID().rowId < b->persistentModelID().rowId;
    });
    SnippetMatcher::Cache cache;
    qsizetype duplicates = 0;
    for (const auto& item : templates) {
        if (!qualifies(*item))
            continue;
        const QString keyword = *item->snippetKeyword();
        if (cache.contains(keyword)) {
            ++duplicates;
            continue;
        }
        cache.insert(keyword, entryFor(*item));
    }
    matcher.cache = std::move(cache);
    // Counts only: keywords are the user's private words.
    Log::info(snippets, QStringLiteral("Snippet cache rebuilt"),
              {{QStringLiteral("count"), QString::number(matcher.cache.size())},
               {QStringLiteral("duplicatesIgnored"), QString::number(duplicates)},
               {QStringLiteral("orgId"), m_orgId.value_or(QStringLiteral("personal"))}});
}

std::shared_ptr<Template> SnippetStore::oldestHolderOf(const QString& keyword) const {
    if (!m_context)
        return nullptr;
    std::vector<std::shared_ptr<Template>> holders;
    try {
        holders = m_context->fetch<Template>(
            FetchDescriptor().where(Predicate::equal(QStringLiteral("snippetKeyword"), keyword)));
    } catch (const Error& error) {
        Log::error(snippets, QStringLiteral("Failed to fetch templates for snippet cache"),
                   LogError(error), {{QStringLiteral("error"), error.userMessage()}});
        return nullptr;
    }
    std::shared_ptr<Template> oldest;
    for (const auto& item : holders) {
        if (qualifies(*item) &&
            (!oldest || item->persistentModelID().rowId < oldest->persistentModelID().rowId))
            oldest = item;
    }
    return oldest;
}

void SnippetStore::updateCache(const Template& item) {
    if (item.orgId() != m_orgId)
        return;
    const PersistentIdentifier id = item.persistentModelID();
    std::optional<QString> released;
    for (auto it = matcher.cache.begin(); it != matcher.cache.end(); ++it) {
        if (it->persistentModelID == id) {
            released = it.key();
            matcher.cache.erase(it);
            break;
        }
    }
    // A keyword given up passes to the oldest template still holding it, as a rebuild would.
    if (released && (!qualifies(item) || *item.snippetKeyword() != *released)) {
        if (const auto next = oldestHolderOf(*released))
            matcher.cache.insert(*released, entryFor(*next));
    }
    if (!qualifies(item))
        return;
    const QString keyword = *item.snippetKeyword();
    const auto holder = matcher.cache.constFind(keyword);
    if (holder != matcher.cache.cend()) {
        // The keyword stays with its holder while that template still has it; a holder that
        // was deleted or renamed meanwhile gives it up.
        std::shared_ptr<Template> other;
        if (m_context)
            other =
                std::dynamic_pointer_cast<Template>(m_context->record(holder->persistentModelID));
        if (other && qualifies(*other) && other->snippetKeyword() == keyword) {
            Log::warning(snippets, QStringLiteral("Duplicate snippet keyword ignored"));
            return;
        }
    }
    matcher.cache.insert(keyword, entryFor(item));
}

void SnippetStore::recordUsage(const PersistentIdentifier& id) {
    if (!m_context)
        return;
    const auto item = std::dynamic_pointer_cast<Template>(m_context->record(id));
    if (!item)
        return;
    if (const auto store = m_templateStore.lock())
        // The label the library's copy action uses too: the dashboards count both as one.
        store->recordTemplateUse(item, QStringLiteral("editor_copy"));
    Log::debug(snippets, QStringLiteral("Recorded snippet usage"));
}

void SnippetStore::startObservingTemplateChanges() {
    if (m_observer)
        return;
    m_observer = m_notifications.observe(
        QString::fromLatin1(TemplateStore::kTemplateDidChange),
        [self = QPointer<SnippetStore>(this)](const QVariant& what) {
            // The template store already handed its changes
            // (a use, an edit) to the cache entry by entry.
            if (self && what.toString() != QLatin1String(TemplateStore::kKeywordCacheCurrent))
                self->scheduleCacheRebuild();
        });
}

void SnippetStore::stopObservingTemplateChanges() {
    if (m_rebuild) {
        m_scheduler.cancel(*m_rebuild);
        m_rebuild.reset();
    }
    m_observer.reset();
}

void SnippetStore::scheduleCacheRebuild() {
    if (m_rebuild)
        m_scheduler.cancel(*m_rebuild);
    m_rebuild = m_scheduler.postAfter(
        RebuildDelay, [self = QPointer<SnippetStore>(this), life = std::weak_ptr<int>(m_life)] {
            if (!life.lock() || !self)
                return;
            self->m_rebuild.reset();
            self->rebuildCache();
            Log::debug(snippets, QStringLiteral("Snippet cache rebuilt — template changed"));
        });
}

} // namespace penwick
