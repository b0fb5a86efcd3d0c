#include "accounts/EmailAuthProvider.h"

#include "accounts/AuthTypes.h"
#include "logging/Log.h"

namespace penwick {

using Cat = Log::Category;

EmailAuthProvider::EmailAuthProvider(AuthClient& client) : m_client(client) {}

Task<AuthUserPtr> EmailAuthProvider::signIn(QString email, QString password) {
    Log::logger(Cat::auth).writeWithPrivateDetail(LogType::info, QStringLiteral("Sign-in attempt"),
                                                  email);
    std::optional<AuthError> failure;
    AuthUserPtr user;
    try {
        const AuthResult result = co_await m_client.signIn(email, password);
        user = result.user;
    } catch (const std::exception& error) {
        Log::error(Cat::auth, QStringLiteral("Sign-in failed"), LogError(error),
                   {{QStringLiteral("error"), QString::fromUtf8(error.what())}});
        failure = AuthError::makeSignInFailed(QStringLiteral("Invalid email or password"));
    }
    if (failure) {
        throw *failure;
    }
    Log::info(Cat::auth, QStringLiteral("Sign-in succeeded"),
              {{QStringLiteral("userId"), user->uid()}});
    co_return user;
}

Task<void> EmailAuthProvider::sendPasswordReset(QString email) {
    Log::logger(Cat::auth).writeWithPrivateDetail(
        LogType::info, QStringLiteral("Password reset requested"), email);
    try {
        co_await m_client.sendPasswordReset(email);
        Log::info(Cat::auth, QStringLiteral("Password reset email sent"));
    } catch (const std::exception& error) {
        Log::error(Cat::auth, QStringLiteral("Password reset failed"), LogError(error),
                   {{QStringLiteral("error"), QString::fromUtf8(error.what())}});
    }
}

Task<void> EmailAuthProvider::requestPasswordReset(QString email) {
    Log::logger(Cat::auth).writeWithPrivateDetail(
        LogType::info, QStringLiteral("Password reset requested"), email);
    std::exception_ptr failure;
    try {
        co_await m_client.sendPasswordReset(email);
        Log::info(Cat::auth, QStringLiteral("Password reset email sent"));
    } catch (const AuthClientError& error) {
        if (error.code() == AuthClientError::UserNotFound) {
            Log::info(Cat::auth, QStringLiteral("Password reset for an address without account"));
        } else {
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            Log::error(Cat::auth, QStringLiteral("Password reset failed"), LogError(error),
                       {{QStringLiteral("error"), QString::fromUtf8(error.what())}});
        }
        std::rethrow_exception(failure);
    }
}

} // namespace penwick
