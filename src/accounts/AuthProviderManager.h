#pragma once

#include "accounts/AppleAuthProvider.h"
#include "accounts/AuthTypes.h"
#include "accounts/EmailAuthProvider.h"
#include "accounts/GoogleAuthProvider.h"

#include <memory>
#include <optional>

namespace penwick {

class AuthClientError;

// Holds the three sign-in providers.
class AuthProviderManager {
public:
    AuthProviderManager(std::unique_ptr<AppleAuthProvider> apple,
                        std::unique_ptr<GoogleAuthProvider> google,
                        std::unique_ptr<EmailAuthProvider> email);

    AppleAuthProvider& apple() const { return *m_apple; }
    GoogleAuthProvider& google() const { return *m_google; }
    EmailAuthProvider& email() const { return *m_email; }

    // The provider of the account that already uses the address, as a collision error reports.
    static std::optional<AuthProvider> existingProvider(const AuthClientError& error);

private:
    std::unique_ptr<AppleAuthProvider> m_apple;
    std::unique_ptr<GoogleAuthProvider> m_google;
    std::unique_ptr<EmailAuthProvider> m_email;
};

} // namespace penwick
