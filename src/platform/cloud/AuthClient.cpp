#include "platform/cloud/AuthClient.h"

namespace penwick {

AuthClientError::AuthClientError(Code code, QString message, QVariantMap userInfo)
    : Error(kDomain, code, std::move(message)), m_userInfo(std::move(userInfo)) {}

AuthCredential AuthCredential::google(QString idToken, QString accessToken) {
    return {QStringLiteral("google.com"), std::move(idToken), std::move(accessToken)};
}

Task<void> AuthUser::updateDisplayName(QString) {
    throw AuthClientError(AuthClientError::InternalError,
                          QStringLiteral("This account's name cannot be changed here."));
    co_return;
}

Task<void> AuthUser::reauthenticate(QString, QString) {
    throw AuthClientError(AuthClientError::NoSuchProvider,
                          QStringLiteral("This account does not sign in with a password."));
    co_return;
}

Task<void> AuthUser::verifyBeforeUpdateEmail(QString) {
    throw AuthClientError(AuthClientError::InternalError,
                          QStringLiteral("This account's e-mail address cannot be changed here."));
    co_return;
}

} // namespace penwick
