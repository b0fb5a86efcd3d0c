#pragma once

#include "model/WorkspaceStores.h"

#include <memory>

namespace penwick {

class NotificationCenter;
class Scheduler;
class SnippetKeywordCache;
class TemplateStore;
class UserDefaults;
class WorkspaceManager;

// The template library's services: the factory the workspace manager builds each workspace's
// TemplateStore with.
class TemplatesAssembly {
public:
    TemplatesAssembly(Scheduler& mainThread, UserDefaults& defaults,
                      NotificationCenter& notifications);
    ~TemplatesAssembly();
    TemplatesAssembly(const TemplatesAssembly&) = delete;
    TemplatesAssembly& operator=(const TemplatesAssembly&) = delete;

    // Builds TemplateStores; each gets the keyword cache given to connect(). It builds no
    // writing-styles store. Lives on after the assembly, so the workspace manager may keep it.
    std::shared_ptr<WorkspaceStoreFactory> storeFactory() const;
    // Stores built from now on keep `cache` in step (held weakly).
    void connect(std::weak_ptr<SnippetKeywordCache> cache);

    // The manager's current store as the template library's own type; null when another kind
    // of store was given to the manager.
    static std::shared_ptr<TemplateStore> currentStore(const WorkspaceManager& manager);

private:
    class Factory;
    std::shared_ptr<Factory> m_factory;
};

} // namespace penwick
