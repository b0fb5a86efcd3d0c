#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace penwick {

class UserProfile;

// Where the profile step finds and creates the local profile of a signed-in account: the main
// context of the local store in the app.
class UserProfileStore {
public:
    virtual ~UserProfileStore() = default;
    // The profiles whose firebaseUID is `uid`, in fetch order. Throws when the fetch fails.
    virtual std::vector<std::shared_ptr<UserProfile>> profilesForUid(const QString& uid) = 0;
    // Inserts a new profile (no avatar, no active organization) into the context, unsaved.
    virtual std::shared_ptr<UserProfile> insertProfile(const QString& uid, const QString& email,
                                                       const QString& displayName) = 0;
    // Throws when the save fails; the profiles inserted since the last save are then taken out
    // again, so none of them is found as if it had been stored.
    virtual void save() = 0;
};

} // namespace penwick
