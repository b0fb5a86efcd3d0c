#pragma once

#include "accounts/AuthTypes.h"
#include "foundation/Task.h"
#include "platform/cloud/AuthClient.h"

namespace penwick {

class FirestoreServiceProtocol;
class UserProfileStore;

// The profile step after the service reports a signed-in user: the e-mail verification gate,
// the token refresh, the local profile and the user-document write.
class AuthProfileManager {
public:
    AuthProfileManager(FirestoreServiceProtocol& firestore, AuthClient& client);

    Task<ProfileProcessingResult> processAuthenticatedUser(AuthUserPtr user,
                                                           UserProfileStore& profiles);
    // Throws AuthError (noCurrentUser, emailNotVerified) or the reload's own error.
    Task<ProfileProcessingResult> checkEmailVerified(UserProfileStore& profiles);

    static inline const QString kProfileFailureMessage =
        QStringLiteral("Failed to load your profile. Please try signing in again.");

private:
    Task<void> syncUserMetadata(QString uid, QString email, QString displayName, QString provider);

    FirestoreServiceProtocol& m_firestore;
    AuthClient& m_client;
};

} // namespace penwick
