#include "accounts/ModelUserProfileStore.h"

#include "model/UserProfile.h"
#include "platform/store/FetchDescriptor.h"
#include "platform/store/ModelContext.h"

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
    return m_context.insert(
        UserProfile::create(uid, email, displayName, std::nullopt, std::nullopt));
}

void ModelUserProfileStore::save() {
    m_context.save();
}

} // namespace penwick
