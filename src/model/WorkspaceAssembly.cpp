#include "model/WorkspaceAssembly.h"

#include "model/BasicTemplateStore.h"

namespace penwick {

namespace {

class BasicStoreFactory final : public WorkspaceStoreFactory {
public:
    std::shared_ptr<WorkspaceTemplateStore>
    makeTemplateStore(ModelContext& context, const std::optional<QString>& orgId) override {
        return std::make_shared<BasicTemplateStore>(context, orgId);
    }
    std::shared_ptr<WorkspaceStyleStore> makeStyleStore(ModelContext&,
                                                        const std::optional<QString>&) override {
        return nullptr;
    }
};

} // namespace

std::shared_ptr<WorkspaceStoreFactory> WorkspaceAssembly::basicStoreFactory() {
    return std::make_shared<BasicStoreFactory>();
}

WorkspaceAssembly::WorkspaceAssembly(OpenedStore store,
                                     std::shared_ptr<WorkspaceStoreFactory> storeFactory,
                                     UserDefaults& defaults)
    : manager(std::make_unique<WorkspaceManager>(std::move(store), std::move(storeFactory),
                                                 defaults)) {}

WorkspaceAssembly::~WorkspaceAssembly() = default;

void WorkspaceAssembly::connect(const Connections& connections) const {
    manager->setAuthService(connections.auth);
    manager->setSyncService(connections.sync);
    manager->setEncryptionService(connections.encryption);
    manager->setActivityTracker(connections.dailyActivity);
    manager->setActivationTracker(connections.activation);
    manager->setAnalyticsService(connections.analytics);
}

} // namespace penwick
