#pragma once

#include "foundation/Task.h"
#include "platform/cloud/AuthClient.h"

namespace penwick {

// E-mail and password: re-authentication and the password-reset request.
class EmailAuthProvider {
public:
    explicit EmailAuthProvider(AuthClient& client);

    // Throws AuthError::signInFailed("Invalid email or password") whatever the service said.
    Task<AuthUserPtr> signIn(QString email, QString password);
    // Never throws: the form must not reveal whether the address has an account.
    Task<void> sendPasswordReset(QString email);
    // The same request for a form that reports failures: an address without an account still
    // counts as sent (the form must not reveal it), any other failure of the service is thrown.
    Task<void> requestPasswordReset(QString email);

private:
    AuthClient& m_client;
};

} // namespace penwick
