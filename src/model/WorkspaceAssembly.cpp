#include "model/WorkspaceAssembly.h"

namespace penwick {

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
