#include "styles/StylesAssembly.h"

#include "ai/AIError.h"
#include "ai/AIService.h"
#include "model/WorkspaceManager.h"
#include "styles/StyleStore.h"

#include <QPointer>

namespace penwick {

class StylesAssembly::Factory final : public WorkspaceStoreFactory {
public:
    Factory(std::shared_ptr<WorkspaceStoreFactory> templates, Scheduler& mainThread,
            UserDefaults& defaults, NotificationCenter& notifications)
        : m_templates(std::move(templates)), m_mainThread(mainThread), m_defaults(defaults),
          m_notifications(notifications) {}

    std::shared_ptr<WorkspaceTemplateStore>
    makeTemplateStore(ModelContext& context, const std::optional<QString>& orgId) override {
        return m_templates->makeTemplateStore(context, orgId);
    }
    std::shared_ptr<WorkspaceStyleStore>
    makeStyleStore(ModelContext& context, const std::optional<QString>& orgId) override {
        return std::make_shared<StyleStore>(
            StyleStore::Collaborators{context, orgId, m_defaults, m_notifications, m_mainThread});
    }

private:
    std::shared_ptr<WorkspaceStoreFactory> m_templates;
    Scheduler& m_mainThread;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
};

StylesAssembly::StylesAssembly(Scheduler& mainThread, UserDefaults& defaults,
                               NotificationCenter& notifications, AIService* ai)
    : m_mainThread(mainThread), m_defaults(defaults), m_notifications(notifications) {
    QPointer<AIService> service(ai);
    auto namer = [service](QStringList samples) -> Task<QString> {
        if (!service) {
            throw AIError::notConfigured();
        }
        co_return co_await service->nameStyleOnMainActor(std::move(samples));
    };
    m_naming = std::make_unique<StyleNamingQueue>(namer, mainThread);
}

StylesAssembly::~StylesAssembly() = default;

std::shared_ptr<WorkspaceStoreFactory>
StylesAssembly::storeFactory(std::shared_ptr<WorkspaceStoreFactory> templates) const {
    return std::make_shared<Factory>(std::move(templates), m_mainThread, m_defaults,
                                     m_notifications);
}

std::shared_ptr<StyleStore> StylesAssembly::currentStore(const WorkspaceManager& manager) {
    return std::dynamic_pointer_cast<StyleStore>(manager.currentStyleStore());
}

} // namespace penwick
