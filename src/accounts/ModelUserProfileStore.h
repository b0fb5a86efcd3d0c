#pragma once

#include "accounts/UserProfileStore.h"

namespace penwick {

class ModelContext;

// Profiles in the local model store, through the given (main) context.
class ModelUserProfileStore final : public UserProfileStore {
public:
    explicit ModelUserProfileStore(ModelContext& context);

    std::vector<std::shared_ptr<UserProfile>> profilesForUid(const QString& uid) override;
    std::shared_ptr<UserProfile> insertProfile(const QString& uid, const QString& email,
                                               const QString& displayName) override;
    void save() override;

private:
    ModelContext& m_context;
    // Profiles this store inserted that no save has stored yet.
    std::vector<std::shared_ptr<UserProfile>> m_unsaved;
};

} // namespace penwick
