#pragma once

#include "foundation/Error.h"
#include "foundation/Task.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace penwick {

// A failure of the Google sign-in client; the codes follow the client's fixed set.
class GoogleSignInError : public Error {
public:
    enum Code {
        Unknown = -1,
        Keychain = -2,
        HasNoAuthInKeychain = -4,
        Canceled = -5,
        Emm = -6,
    };
    static inline const QString kDomain = QStringLiteral("com.google.GIDSignIn");
    GoogleSignInError(Code code, QString message);
    Code errorCode() const { return static_cast<Code>(code()); }
    // The code's printed name ("keychain", "canceled", …).
    QString codeName() const;
};

// Where the client keeps its session between runs. Each failure throws (an Error naming the
// cause); an absent session is no failure: read() gives nothing.
class GoogleTokenStore {
public:
    virtual ~GoogleTokenStore() = default;
    virtual Task<void> save(QByteArray session) = 0;
    virtual Task<std::optional<QByteArray>> read() = 0;
    virtual Task<void> remove() = 0;
};

struct GoogleUser {
    QString userId;
    QString email;
    QString displayName;
    std::optional<QString> idToken;
    QString accessToken;
};

// The Google sign-in client (one per process). The embedded implementation replaces the browser
// step with the local identity chooser; a remote one would run the installed-app OAuth flow with
// PKCE and a loopback redirect, with no client secret.
class GoogleSignInClient {
public:
    virtual ~GoogleSignInClient() = default;

    virtual void setClientId(const QString& clientId) = 0;
    virtual std::optional<QString> clientId() const = 0;
    virtual void setTokenStore(std::shared_ptr<GoogleTokenStore> store) = 0;
    virtual std::shared_ptr<GoogleTokenStore> tokenStore() const = 0;

    // Restores the session kept by the token store; throws GoogleSignInError
    // (HasNoAuthInKeychain when there is none, Keychain when the store fails).
    virtual Task<void> restorePreviousSignIn() = 0;
    // Runs the interactive step; throws GoogleSignInError (Canceled when the user backs out,
    // Keychain when the session could not be kept — the user then stays in memory).
    virtual Task<GoogleUser> signIn() = 0;
    virtual std::optional<GoogleUser> currentUser() const = 0;
    // Forgets the session in memory and in the token store.
    virtual Task<void> signOut() = 0;
};

} // namespace penwick
