#pragma once

#include "model/WorkspaceStores.h"
#include "styles/StyleNamingQueue.h"

#include <memory>

namespace penwick {

class AIService;
class NotificationCenter;
class Scheduler;
class StyleStore;
class UserDefaults;
class WorkspaceManager;

// The writing-styles services: the store factory the workspace manager builds each workspace's
// StyleStore with (template stores come from the factory it wraps), and the one naming queue
// every sample collection hands its new styles to.
class StylesAssembly {
public:
    // `ai` names new styles; without it every naming fails and styles keep their placeholder.
    StylesAssembly(Scheduler& mainThread, UserDefaults& defaults, NotificationCenter& notifications,
                   AIService* ai = nullptr);
    ~StylesAssembly();
    StylesAssembly(const StylesAssembly&) = delete;
    StylesAssembly& operator=(const StylesAssembly&) = delete;

    // A factory whose template stores are `templates`' and whose style stores are StyleStores.
    // Lives on after the assembly.
    std::shared_ptr<WorkspaceStoreFactory>
    storeFactory(std::shared_ptr<WorkspaceStoreFactory> templates) const;

    // The manager's current style store as this subsystem's type; null for another kind.
    static std::shared_ptr<StyleStore> currentStore(const WorkspaceManager& manager);

    StyleNamingQueue& naming() const { return *m_naming; }

private:
    class Factory;
    Scheduler& m_mainThread;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    std::unique_ptr<StyleNamingQueue> m_naming;
};

} // namespace penwick
