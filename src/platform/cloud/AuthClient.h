#pragma once

#include "foundation/Error.h"
#include "foundation/Task.h"
#include "platform/cloud/DocumentDatabase.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

// A failure of the authentication service, with the service's numeric code and details.
class AuthClientError : public Error {
public:
    enum Code {
        InvalidEmail = 17008,
        WrongPassword = 17009,
        UserNotFound = 17011,
        AccountExistsWithDifferentCredential = 17012,
        UserDisabled = 17005,
        InvalidCredential = 17004,
        InvalidActionCode = 17030,
        EmailAlreadyInUse = 17007,
        TooManyRequests = 17010,
        UserMismatch = 17024,
        NoSuchProvider = 17016,
        NetworkError = 17020,
        InternalError = 17999,
    };
    // Keys of userInfo().
    static inline const QString kEmailKey = QStringLiteral("email");
    static inline const QString kProviderIdKey = QStringLiteral("providerId");
    static inline const QString kDomain = QStringLiteral("penwick.auth");

    AuthClientError(Code code, QString message, QVariantMap userInfo = {});
    const QVariantMap& userInfo() const { return m_userInfo; }

private:
    QVariantMap m_userInfo;
};

struct AuthProviderInfo {
    QString providerId; // "password", "google.com", "apple.com"
    QString uid;        // the account's id at that provider
    QString email;
};

struct IdTokenResult {
    QString token;
    QDateTime expirationDate;
    QVariantMap claims;
};

// The signed-in user as the service reports it. One object per account for the life of the
// client, so identity comparison tells "the same user" apart from "another user".
class AuthUser {
public:
    virtual ~AuthUser() = default;
    virtual QString uid() const = 0;
    virtual std::optional<QString> email() const = 0;
    virtual std::optional<QString> displayName() const = 0;
    virtual bool isEmailVerified() const = 0;
    virtual QList<AuthProviderInfo> providerData() const = 0;

    virtual Task<IdTokenResult> getIdTokenResult(bool forceRefresh) = 0;
    virtual Task<void> reload() = 0;
    virtual Task<void> sendEmailVerification() = 0;
    // Changes the account's display name at the service; on success displayName() answers the
    // new name. A service that cannot change it throws, so nobody believes it was changed.
    virtual Task<void> updateDisplayName(QString name);
    // Checks the account's password again, as a sign-in would, without changing who is signed
    // in. A wrong password throws WrongPassword, too many recent failures TooManyRequests, an
    // unreachable service NetworkError; an `email` that is not this account's, UserMismatch.
    virtual Task<void> reauthenticate(QString email, QString password);
    // Sends a verification mail to `newEmail`; following its link makes it the account's
    // address. Nothing changes before that. A service that cannot do it throws.
    virtual Task<void> verifyBeforeUpdateEmail(QString newEmail);
};
using AuthUserPtr = std::shared_ptr<AuthUser>;

struct AuthCredential {
    QString providerId;
    QString idToken;
    QString accessToken;

    static AuthCredential google(QString idToken, QString accessToken);
};

struct AuthResult {
    AuthUserPtr user;
    std::optional<bool> isNewUser; // nothing when the service gave no extra information
};

using AuthStateListener = std::function<void(const AuthUserPtr& user)>;

// The hosted authentication service as the app sees it. The embedded implementation keeps users
// locally; a remote implementation can fill the same interface. No client secret lives here.
class AuthClient {
public:
    virtual ~AuthClient() = default;

    virtual AuthUserPtr currentUser() const = 0;
    // Called soon after registration with the present user (or none), then on every change of
    // the signed-in user; always on the client's scheduler, never from inside the caller.
    virtual std::shared_ptr<ListenerRegistration>
    addStateDidChangeListener(AuthStateListener listener) = 0;

    virtual Task<AuthResult> signIn(QString email, QString password) = 0;
    virtual Task<AuthResult> signIn(AuthCredential credential) = 0;
    virtual Task<void> sendPasswordReset(QString email) = 0;
    virtual void signOut() = 0;

    // The OAuth client identifier of the Google sign-in, when one is configured.
    virtual std::optional<QString> googleClientId() const = 0;
};

} // namespace penwick
