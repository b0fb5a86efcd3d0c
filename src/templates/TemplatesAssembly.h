#pragma once

#include "model/WorkspaceStores.h"

#include <memory>

namespace penwick {

class NotificationCenter;
class Scheduler;
class SerialWorker;
class SnippetKeywordCache;
class TemplateStore;
class TextExpanderImportService;
class UserDefaults;
class WorkspaceManager;

// The template library's services: the factory the workspace manager builds each workspace's
// TemplateStore with, and the importer of snippet exports with the worker it reads files on.
class TemplatesAssembly {
public:
    // When the stores it builds work out the lists that read every template.
    enum class Lists {
        // At once, as they are built.
        atOnce,
        // On their first read or TemplateStore::computeLists(): the program's start asks for
        // them once its first frame is drawn.
        onFirstRead,
    };

    // `mainThread` is where the importer's results come back.
    TemplatesAssembly(Scheduler& mainThread, UserDefaults& defaults,
                      NotificationCenter& notifications, Lists lists = Lists::atOnce);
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

    // An importer of one snippet export into `store`.
    std::shared_ptr<TextExpanderImportService>
    makeImportService(std::shared_ptr<TemplateStore> store) const;
    SerialWorker& importWorker() const { return *m_importWorker; }

private:
    class Factory;
    std::shared_ptr<Factory> m_factory;
    std::unique_ptr<SerialWorker> m_importWorker;
    Scheduler& m_mainThread;
};

} // namespace penwick
