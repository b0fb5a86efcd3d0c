#include "accounts/AuthProviderManager.h"

#include "platform/cloud/AuthClient.h"

namespace penwick {

AuthProviderManager::AuthProviderManager(std::unique_ptr<AppleAuthProvider> apple,
                                         std::unique_ptr<GoogleAuthProvider> google,
                                         std::unique_ptr<EmailAuthProvider> email)
    : m_apple(std::move(apple)), m_google(std::move(google)), m_email(std::move(email)) {}

std::optional<AuthProvider> AuthProviderManager::existingProvider(const AuthClientError& error) {
    const QVariant value = error.userInfo().value(AuthClientError::kProviderIdKey);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return authprovider::fromRawValue(value.toString());
}

} // namespace penwick
