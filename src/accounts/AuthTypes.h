#pragma once

#include "foundation/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace penwick {

class UserProfile;
class AuthClientError;

enum class AuthState { loading, unauthenticated, emailVerification, authenticated, onboarding };

QString authStateName(AuthState state);

// "true" or "false", as the account log lines write flags.
inline QString logFlag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The sign-in methods, by the service's provider ids.
enum class AuthProvider { email, apple, google };

namespace authprovider {
QString rawValue(AuthProvider provider);    // "password", "apple.com", "google.com"
QString displayName(AuthProvider provider); // "Email & Password", "Apple", "Google"
std::optional<AuthProvider> fromRawValue(const QString& raw); // exact match only
QList<AuthProvider> allCases();
} // namespace authprovider

// The error of the account operations; userMessage() is what the forms show.
class AuthError : public Error {
public:
    enum Kind {
        signInFailed = 1,
        signUpFailed,
        passwordResetFailed,
        profileCreationFailed,
        ownsOrganizations,
        orgCleanupFailed,
        keyBackupRewrapFailed,
        accountCollision,
        emailNotVerified,
        noCurrentUser,
        requiresRecentLogin,
    };

    static AuthError makeSignInFailed(const QString& message);
    static AuthError makeSignUpFailed(const QString& message);
    static AuthError makePasswordResetFailed(const QString& message);
    static AuthError makeProfileCreationFailed(const QString& message);
    static AuthError makeOwnsOrganizations(const QStringList& names);
    static AuthError makeOrgCleanupFailed(const QStringList& names);
    static AuthError makeKeyBackupRewrapFailed(const QStringList& names);
    static AuthError makeAccountCollision(const QString& email, AuthProvider existingProvider);
    static AuthError makeEmailNotVerified();
    static AuthError makeNoCurrentUser();
    static AuthError makeRequiresRecentLogin();

    Kind kind() const { return static_cast<Kind>(code()); }
    // The payload of the text cases.
    const QString& detail() const { return m_detail; }
    const QStringList& organizationNames() const { return m_names; }
    const QString& collisionEmail() const { return m_detail; }
    std::optional<AuthProvider> existingProvider() const { return m_provider; }

private:
    AuthError(Kind kind, QString description, QString detail = {}, QStringList names = {},
              std::optional<AuthProvider> provider = std::nullopt);

    QString m_detail;
    QStringList m_names;
    std::optional<AuthProvider> m_provider;
};

// The outcome of the profile step after a sign-in.
struct ProfileProcessingResult {
    enum class Kind { authenticated, failed, emailVerificationRequired };
    Kind kind = Kind::failed;
    std::shared_ptr<UserProfile> profile; // authenticated only
    bool isNewAccount = false;            // authenticated only
    QString message;                      // failed only

    static ProfileProcessingResult authenticated(std::shared_ptr<UserProfile> profile, bool isNew);
    static ProfileProcessingResult failed(QString message);
    static ProfileProcessingResult emailVerificationRequired();
};

// `text` without the tabs and Unicode space separators at either end. Line breaks stay: a name
// or address typed across lines is not quietly joined.
QString trimmedOfSpaces(const QString& text);

} // namespace penwick
