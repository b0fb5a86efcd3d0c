#pragma once

#include "model/WorkspaceManager.h"

#include <memory>

namespace penwick {

class UserDefaults;

// The workspace manager, built from its collaborators: the opened store container, the factory
// of each workspace's stores (the template library's, TemplatesAssembly::storeFactory()) and the
// user defaults. Building it seeds an empty library. The
// services of other subsystems it works with are connected once they exist.
struct WorkspaceAssembly {
    // The services of other subsystems the manager asks at sign-in and sign-out and hands to
    // the stores it builds; any of them may be absent.
    struct Connections {
        std::shared_ptr<CurrentUserSource> auth;
        std::shared_ptr<SyncServiceProtocol> sync;
        std::shared_ptr<EncryptionServiceProtocol> encryption;
        std::shared_ptr<DailyActivityTracker> dailyActivity;
        std::shared_ptr<ActivationTracker> activation;
        std::shared_ptr<AnalyticsService> analytics;
    };

    // `store` as WorkspaceManager::makeModelContainer opens it.
    WorkspaceAssembly(OpenedStore store, std::shared_ptr<WorkspaceStoreFactory> storeFactory,
                      UserDefaults& defaults);
    ~WorkspaceAssembly();

    void connect(const Connections& connections) const;

    const std::unique_ptr<WorkspaceManager> manager;
};

} // namespace penwick
