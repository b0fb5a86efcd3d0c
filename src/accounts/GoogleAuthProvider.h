#pragma once

#include "foundation/Task.h"
#include "platform/cloud/AuthClient.h"
#include "platform/cloud/GoogleSignInClient.h"

#include <functional>
#include <memory>

namespace penwick {

class GoogleKeychainHelper;

// Google sign-in: the client's interactive step, the restore of a kept session, and the exchange
// of the Google tokens for the authentication service's credential.
class GoogleAuthProvider {
public:
    // Whether a window exists to present the interactive step from.
    using WindowCheck = std::function<bool()>;

    GoogleAuthProvider(GoogleSignInClient& client, AuthClient& auth,
                       std::shared_ptr<GoogleKeychainHelper> helper, WindowCheck hasWindow = {});
    // Takes back the token store it installed: the client outlives us, and the next provider
    // installs its own.
    ~GoogleAuthProvider();
    GoogleAuthProvider(const GoogleAuthProvider&) = delete;
    GoogleAuthProvider& operator=(const GoogleAuthProvider&) = delete;

    // Installs the keychain-backed token store into the client, once.
    void configureKeychainHelper();
    // Never throws; a failure is a warning and the user signs in interactively later.
    Task<void> restorePreviousSignIn();
    // Throws AuthError (signInFailed or accountCollision).
    Task<AuthUserPtr> signIn();
    Task<AuthUserPtr> signInToIdentityProvider(QString idToken, QString accessToken, QString flow);
    // Forgets the Google session in memory and in the keychain. Never throws. Once started, the
    // removal runs to its end even if this provider is destroyed meanwhile.
    Task<void> signOut();

private:
    GoogleSignInClient& m_client;
    AuthClient& m_auth;
    std::shared_ptr<GoogleKeychainHelper> m_helper;
    WindowCheck m_hasWindow;
    std::shared_ptr<GoogleTokenStore> m_installedStore;
};

} // namespace penwick
