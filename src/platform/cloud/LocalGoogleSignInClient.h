#pragma once

#include "platform/cloud/GoogleSignInClient.h"
#include "platform/cloud/LocalIdentity.h"

#include <functional>

namespace penwick {

// Google sign-in against the embedded authentication service: the chooser picks a local
// identity (a dialog in the app, a function in tests); nothing leaves the machine.
class LocalGoogleSignInClient final : public GoogleSignInClient {
public:
    // Returns the chosen identity, or nothing when the user cancelled.
    using IdentityChooser = std::function<Task<std::optional<LocalIdentity>>()>;

    explicit LocalGoogleSignInClient(IdentityChooser chooser);

    void setChooser(IdentityChooser chooser);

    void setClientId(const QString& clientId) override;
    std::optional<QString> clientId() const override;
    void setTokenStore(std::shared_ptr<GoogleTokenStore> store) override;
    std::shared_ptr<GoogleTokenStore> tokenStore() const override;
    Task<void> restorePreviousSignIn() override;
    Task<GoogleUser> signIn() override;
    std::optional<GoogleUser> currentUser() const override;
    Task<void> signOut() override;

    static QByteArray encodeSession(const GoogleUser& user);
    static std::optional<GoogleUser> decodeSession(const QByteArray& data);

private:
    IdentityChooser m_chooser;
    std::optional<QString> m_clientId;
    std::shared_ptr<GoogleTokenStore> m_store;
    std::optional<GoogleUser> m_user;
};

} // namespace penwick
