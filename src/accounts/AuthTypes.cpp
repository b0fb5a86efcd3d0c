#include "accounts/AuthTypes.h"

namespace penwick {

namespace {
const QString kDomain = QStringLiteral("penwick.auth.account");
}

QString authStateName(AuthState state) {
    switch (state) {
    case AuthState::loading:
        return QStringLiteral("loading");
    case AuthState::unauthenticated:
        return QStringLiteral("unauthenticated");
    case AuthState::emailVerification:
        return QStringLiteral("emailVerification");
    case AuthState::authenticated:
        return QStringLiteral("authenticated");
    case AuthState::onboarding:
        return QStringLiteral("onboarding");
    }
    return {};
}

namespace authprovider {

QString rawValue(AuthProvider provider) {
    switch (provider) {
    case AuthProvider::email:
        return QStringLiteral("password");
    case AuthProvider::apple:
        return QStringLiteral("apple.com");
    case AuthProvider::google:
        return QStringLiteral("google.com");
    }
    return {};
}

QString displayName(AuthProvider provider) {
    switch (provider) {
    case AuthProvider::email:
        return QStringLiteral("Email & Password");
    case AuthProvider::apple:
        return QStringLiteral("Apple");
    case AuthProvider::google:
        return QStringLiteral("Google");
    }
    return {};
}

std::optional<AuthProvider> fromRawValue(const QString& raw) {
    for (AuthProvider provider : allCases()) {
        if (rawValue(provider) == raw) {
            return provider;
        }
    }
    return std::nullopt;
}

QList<AuthProvider> allCases() {
    return {AuthProvider::email, AuthProvider::apple, AuthProvider::google};
}

} // namespace authprovider

AuthError::AuthError(Kind kind, QString description, QString detail, QStringList names,
                     std::optional<AuthProvider> provider)
    : Error(kDomain, kind, std::move(description)), m_detail(std::move(detail)),
      m_names(std::move(names)), m_provider(provider) {}

AuthError AuthError::makeSignInFailed(const QString& message) {
    return AuthError(signInFailed, QStringLiteral("Sign in failed: ") + message, message);
}

AuthError AuthError::makeSignUpFailed(const QString& message) {
    return AuthError(signUpFailed, QStringLiteral("Sign up failed: ") + message, message);
}

AuthError AuthError::makePasswordResetFailed(const QString& message) {
    return AuthError(passwordResetFailed, QStringLiteral("Password reset failed: ") + message,
                     message);
}

AuthError AuthError::makeProfileCreationFailed(const QString& message) {
    return AuthError(profileCreationFailed, QStringLiteral("Profile creation failed: ") + message,
                     message);
}

AuthError AuthError::makeOwnsOrganizations(const QStringList& names) {
    return AuthError(ownsOrganizations,
                     QStringLiteral("You own %1 organization(s). Transfer ownership or delete them "
                                    "before deleting your account.")
                         .arg(names.size()),
                     {}, names);
}

AuthError AuthError::makeOrgCleanupFailed(const QStringList& names) {
    return AuthError(
        orgCleanupFailed,
        QStringLiteral("Could not leave %1 organization(s). Please retry or leave them "
                       "manually before deleting your account.")
            .arg(names.size()),
        {}, names);
}

AuthError AuthError::makeKeyBackupRewrapFailed(const QStringList& names) {
    return AuthError(
        keyBackupRewrapFailed,
        QStringLiteral("Password changed, but key backups for %1 organization(s) could "
                       "not be updated. You may need to create new backups.")
            .arg(names.size()),
        {}, names);
}

AuthError AuthError::makeAccountCollision(const QString& email, AuthProvider existingProvider) {
    const QString name = authprovider::displayName(existingProvider);
    return AuthError(accountCollision,
                     QStringLiteral("An account with %1 already exists using %2. Please sign in "
                                    "with %2 first, then link your new provider in Settings.")
                         .arg(email, name),
                     email, {}, existingProvider);
}

AuthError AuthError::makeEmailNotVerified() {
    return AuthError(emailNotVerified,
                     QStringLiteral("Email not yet verified. Please check your inbox and click the "
                                    "link."));
}

AuthError AuthError::makeNoCurrentUser() {
    return AuthError(noCurrentUser, QStringLiteral("No authenticated user"));
}

AuthError AuthError::makeRequiresRecentLogin() {
    return AuthError(requiresRecentLogin,
                     QStringLiteral("Please re-enter your password to continue."));
}

ProfileProcessingResult ProfileProcessingResult::authenticated(std::shared_ptr<UserProfile> profile,
                                                               bool isNew) {
    ProfileProcessingResult result;
    result.kind = Kind::authenticated;
    result.profile = std::move(profile);
    result.isNewAccount = isNew;
    return result;
}

ProfileProcessingResult ProfileProcessingResult::failed(QString message) {
    ProfileProcessingResult result;
    result.kind = Kind::failed;
    result.message = std::move(message);
    return result;
}

ProfileProcessingResult ProfileProcessingResult::emailVerificationRequired() {
    ProfileProcessingResult result;
    result.kind = Kind::emailVerificationRequired;
    return result;
}

QString trimmedOfSpaces(const QString& text) {
    const auto isSpace = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isSpace(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

} // namespace penwick
