#pragma once

#include "expansion/SnippetMatcher.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "templates/SnippetKeywordCache.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace penwick {

class ModelContext;
class Template;
class TemplateStore;
class WorkspaceManager;

// The keyword cache that the matcher looks keywords up in, built from the templates of the
// current workspace and kept current: updated entry by entry when the template store changes
// templates (a use changes no entry), rebuilt 300 ms after the last change of a burst that the
// store could not describe (another writer, a deleted collection) while the snippet service
// runs, and built again from scratch when the workspace changes. Logs counts, never keywords.
// Main thread only.
//
// A template enters the cache when it belongs to the configured workspace (same organization,
// or both personal) and its keyword, exactly as stored, has 2 to 32 characters that are all
// 'a'-'z' or '0'-'9'. A keyword belongs to one template: the first holder keeps it.
class SnippetStore final : public QObject, public SnippetKeywordCache {
    Q_OBJECT
public:
    static constexpr Duration RebuildDelay = std::chrono::milliseconds(300);

    SnippetStore(NotificationCenter& notifications, Scheduler& scheduler,
                 QObject* parent = nullptr);
    ~SnippetStore() override;

    SnippetMatcher matcher;

    // The workspace the cache serves: its context, organization (none: personal) and template
    // store (for counting uses). A change of workspace empties the cache and ends any keyword
    // being typed before it is rebuilt, so no keyword of the old workspace expands afterwards.
    void configure(ModelContext* context, std::optional<QString> orgId,
                   std::weak_ptr<TemplateStore> templateStore);
    // Follows the manager's current workspace: configures now and at every switch.
    void followWorkspaces(WorkspaceManager& manager);

    ModelContext* modelContext() const { return m_context; }
    const std::optional<QString>& orgId() const { return m_orgId; }

    void rebuildCache();
    void updateCache(const Template& item) override;
    void recordUsage(const PersistentIdentifier& id);
    void handleBackspace() { matcher.backspace(); }

    void startObservingTemplateChanges();
    void stopObservingTemplateChanges();
    void scheduleCacheRebuild();
    bool isObservingTemplateChanges() const { return m_observer.has_value(); }
    bool hasPendingRebuild() const { return m_rebuild.has_value(); }

    // Whether `item` may enter the cache: same workspace, valid keyword.
    bool qualifies(const Template& item) const;
    static SnippetMatcher::SnippetEntry entryFor(const Template& item);

private:
    // The first-stored template of the workspace that may hold `keyword`, if any.
    std::shared_ptr<Template> oldestHolderOf(const QString& keyword) const;

    NotificationCenter& m_notifications;
    Scheduler& m_scheduler;
    ModelContext* m_context = nullptr;
    std::optional<QString> m_orgId;
    std::weak_ptr<TemplateStore> m_templateStore;
    std::optional<ObserverHandle> m_observer;
    std::optional<TimerId> m_rebuild;
    QPointer<WorkspaceManager> m_manager;
    QMetaObject::Connection m_managerConnection;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace penwick
