#pragma once

#include "platform/cloud/GoogleSignInClient.h"

#include <functional>

namespace penwick::test {

// A Google client whose interactive step does what the test scripts.
class FakeGoogleSignInClient final : public GoogleSignInClient {
public:
    std::function<GoogleUser()> onSignIn; // may throw
    std::optional<GoogleUser> inMemory;   // what currentUser() reports after a failure
    int signIns = 0;
    int signOuts = 0;

    void setClientId(const QString& id) override { m_clientId = id; }
    std::optional<QString> clientId() const override { return m_clientId; }
    void setTokenStore(std::shared_ptr<GoogleTokenStore> store) override {
        ++tokenStoreInstalls;
        m_store = std::move(store);
    }
    std::shared_ptr<GoogleTokenStore> tokenStore() const override { return m_store; }
    Task<void> restorePreviousSignIn() override {
        const std::optional<QByteArray> data = co_await m_store->read();
        if (!data) {
            throw GoogleSignInError(GoogleSignInError::HasNoAuthInKeychain,
                                    QStringLiteral("no session"));
        }
        inMemory = GoogleUser{QString::fromUtf8(*data), {}, {}, QStringLiteral("id"), {}};
    }
    Task<GoogleUser> signIn() override {
        ++signIns;
        GoogleUser user = onSignIn();
        inMemory = user;
        co_await m_store->save(user.userId.toUtf8());
        co_return user;
    }
    std::optional<GoogleUser> currentUser() const override { return inMemory; }
    Task<void> signOut() override {
        ++signOuts;
        inMemory.reset();
        co_await m_store->remove();
    }

    int tokenStoreInstalls = 0;

private:
    std::optional<QString> m_clientId;
    std::shared_ptr<GoogleTokenStore> m_store;
};

} // namespace penwick::test
