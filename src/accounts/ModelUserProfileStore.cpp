#include "accounts/ModelUserProfileStore.h"

#include "model/UserProfile.h"
#include "platform/store/FetchDescriptor.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"

#include <utility>

namespace penwick {

ModelUserProfileStore::ModelUserProfileStore(ModelContext& context) : m_context(context) {}

std::vector<std::shared_ptr<UserProfile>>
ModelUserProfileStore::profilesForUid(const QString& uid) {
    return m_context.fetch<UserProfile>(
        FetchDescriptor().where(Predicate::equal(QStringLiteral("firebaseUID"), uid)));
}

std::shared_ptr<UserProfile> ModelUserProfileStore::insertProfile(const QString& uid,
                                                                  const QString& email,
                                                                  const QString& displayName) {
    auto created = UserProfile::create(uid, email, displayName, std::nullopt, std::nullopt);
    auto kept = m_context.insert(created);
    if (kept == created) {
        m_unsaved.push_back(kept);
    }
    return kept;
}

void ModelUserProfileStore::save() {
    try {
        m_context.save();
    } catch (const StoreError&) {
        // A profile whose creation could not be stored must not pass for an existing one at the
        // next sign-in, which then creates it again.
        for (const auto& profile : std::exchange(m_unsaved, {})) {
            if (profile->modelContext() == &m_context && profile->hasChanges()) {
                m_context.remove(profile);
            }
        }
        throw;
    }
    m_unsaved.clear();
}

} // namespace penwick
