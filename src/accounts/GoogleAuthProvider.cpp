#include "accounts/GoogleAuthProvider.h"

#include "accounts/AuthProviderManager.h"
#include "accounts/AuthTypes.h"
#include "accounts/GoogleKeychainHelper.h"
#include "logging/Log.h"

namespace penwick {

using Cat = Log::Category;

GoogleAuthProvider::GoogleAuthProvider(GoogleSignInClient& client, AuthClient& auth,
                                       std::shared_ptr<GoogleKeychainHelper> helper,
                                       WindowCheck hasWindow)
    : m_client(client), m_auth(auth), m_helper(std::move(helper)),
      m_hasWindow(std::move(hasWindow)) {}

GoogleAuthProvider::~GoogleAuthProvider() {
    if (m_installedStore && m_client.tokenStore() == m_installedStore) {
        m_client.setTokenStore(nullptr);
    }
}

void GoogleAuthProvider::configureKeychainHelper() {
    if (m_client.tokenStore()) {
        return;
    }
    Log::info(Cat::auth,
              QStringLiteral("[Google] Configuring the keyring helper for Google sessions"));
    m_installedStore = std::make_shared<GoogleKeychainTokenStore>(m_helper);
    m_client.setTokenStore(m_installedStore);
    Log::info(Cat::auth,
              QStringLiteral("[Google] Keyring helper installed into the Google sign-in client"));
}

Task<void> GoogleAuthProvider::restorePreviousSignIn() {
    configureKeychainHelper();
    Log::info(
        Cat::auth,
        QStringLiteral("[Google] Attempting to restore previous sign-in session from the keyring"));
    try {
        co_await m_client.restorePreviousSignIn();
        const auto user = m_client.currentUser();
        Log::info(Cat::auth, QStringLiteral("[Google] Session restored silently"),
                  {{QStringLiteral("hasCurrentUser"), logFlag(user.has_value())},
                   {QStringLiteral("hasIdToken"), logFlag(user && user->idToken.has_value())}});
    } catch (const Error& error) {
        const auto* google = dynamic_cast<const GoogleSignInError*>(&error);
        Log::warning(
            Cat::auth,
            QStringLiteral("[Google] Session restore failed — user will re-auth via browser"),
            {{QStringLiteral("errorCode"), QString::number(error.code())},
             {QStringLiteral("domain"), error.domain()},
             {QStringLiteral("description"), error.userMessage()},
             {QStringLiteral("isKeychainError"),
              logFlag(google && google->errorCode() == GoogleSignInError::Keychain)}});
    }
}

Task<AuthUserPtr> GoogleAuthProvider::signIn() {
    configureKeychainHelper();
    Log::info(Cat::auth, QStringLiteral("[Google] Beginning sign-in flow"));
    const auto clientId = m_auth.googleClientId();
    if (!clientId || clientId->isEmpty()) {
        Log::error(Cat::auth, QStringLiteral("[Google] Firebase client ID not available — check "
                                             "GoogleService-Info.plist"));
        throw AuthError::makeSignInFailed(QStringLiteral("Google Sign-In configuration error"));
    }
    Log::debug(Cat::auth, QStringLiteral("[Google] Firebase client ID obtained"),
               {{QStringLiteral("clientId"), clientId->left(8) + QChar(0x2026)}});
    m_client.setClientId(*clientId);
    if (m_hasWindow && !m_hasWindow()) {
        Log::error(Cat::auth, QStringLiteral("[Google] No window available for presentation"));
        throw AuthError::makeSignInFailed(
            QStringLiteral("Cannot present Google Sign-In — no active window"));
    }
    Log::info(Cat::auth, QStringLiteral("[Google] Launching OAuth browser flow…"));

    std::optional<GoogleUser> user;
    std::optional<AuthError> failure;
    try {
        user = co_await m_client.signIn();
        Log::info(Cat::auth, QStringLiteral("[Google] OAuth flow completed successfully"));
    } catch (const GoogleSignInError& error) {
        Log::error(Cat::auth, QStringLiteral("[Google] Google sign-in client error"),
                   {{QStringLiteral("errorCode"), QString::number(error.code())},
                    {QStringLiteral("errorCodeName"), error.codeName()},
                    {QStringLiteral("domain"), error.domain()},
                    {QStringLiteral("description"), error.userMessage()}});
        switch (error.errorCode()) {
        case GoogleSignInError::Keychain: {
            const auto inMemory = m_client.currentUser();
            if (inMemory && inMemory->idToken) {
                Log::info(Cat::auth,
                          QStringLiteral("[Google] Keyring error — in-memory fallback succeeded"));
                user = inMemory;
            } else {
                Log::error(
                    Cat::auth,
                    QStringLiteral("[Google] Keyring error — no in-memory tokens available"));
                failure = AuthError::makeSignInFailed(
                    QStringLiteral("Google sign-in failed because the keyring could not be read. "
                                   "Please try again."));
            }
            break;
        }
        case GoogleSignInError::Canceled:
            failure = AuthError::makeSignInFailed(QStringLiteral("Google Sign-In was cancelled."));
            break;
        default:
            failure = AuthError::makeSignInFailed(QStringLiteral("Google Sign-In failed: ") +
                                                  error.userMessage());
            break;
        }
    } catch (const std::exception& error) {
        Log::error(Cat::auth, QStringLiteral("[Google] Unexpected error"), LogError(error),
                   {{QStringLiteral("error"), QString::fromUtf8(error.what())}});
        failure =
            AuthError::makeSignInFailed(QStringLiteral("Google Sign-In failed. Please try again."));
    }
    if (failure) {
        throw *failure;
    }
    if (!user->idToken) {
        Log::error(Cat::auth, QStringLiteral("[Google] OAuth succeeded but ID token is nil"));
        throw AuthError::makeSignInFailed(QStringLiteral("Could not get Google ID token"));
    }
    co_return co_await signInToIdentityProvider(*user->idToken, user->accessToken,
                                                QStringLiteral("sign-in"));
}

Task<AuthUserPtr> GoogleAuthProvider::signInToIdentityProvider(QString idToken, QString accessToken,
                                                               QString flow) {
    Log::info(Cat::auth, QStringLiteral("[Google] Creating Firebase credential"));
    std::optional<AuthError> failure;
    AuthResult result;
    try {
        result = co_await m_auth.signIn(AuthCredential::google(idToken, accessToken));
    } catch (const AuthClientError& error) {
        if (error.code() == AuthClientError::AccountExistsWithDifferentCredential) {
            const QVariant address = error.userInfo().value(AuthClientError::kEmailKey);
            const QString email = address.typeId() == QMetaType::QString
                                      ? address.toString()
                                      : QStringLiteral("unknown");
            const AuthProvider existing =
                AuthProviderManager::existingProvider(error).value_or(AuthProvider::email);
            Log::logger(Cat::auth).writeWithPrivateDetail(
                LogType::info,
                QStringLiteral("[Google] Account collision — email already used with ") +
                    authprovider::rawValue(existing),
                email);
            failure = AuthError::makeAccountCollision(email, existing);
        } else {
            Log::error(Cat::auth,
                       QStringLiteral("[Google] Firebase %1 with credential failed").arg(flow),
                       LogError(error),
                       {{QStringLiteral("nsErrorCode"), QString::number(error.code())},
                        {QStringLiteral("domain"), error.domain()},
                        {QStringLiteral("error"), error.userMessage()}});
            failure = AuthError::makeSignInFailed(
                QStringLiteral("Could not sign in with Google. Please try again."));
        }
    } catch (const std::exception& error) {
        Log::error(Cat::auth,
                   QStringLiteral("[Google] Firebase %1 with credential failed").arg(flow),
                   LogError(error),
                   {{QStringLiteral("nsErrorCode"), QStringLiteral("0")},
                    {QStringLiteral("domain"), QStringLiteral("unknown")},
                    {QStringLiteral("error"), QString::fromUtf8(error.what())}});
        failure = AuthError::makeSignInFailed(
            QStringLiteral("Could not sign in with Google. Please try again."));
    }
    if (failure) {
        throw *failure;
    }
    QStringList providers;
    for (const auto& info : result.user->providerData()) {
        providers << info.providerId;
    }
    Log::info(Cat::auth, QStringLiteral("[Google] Firebase %1 succeeded").arg(flow),
              {{QStringLiteral("userId"), result.user->uid()},
               {QStringLiteral("providers"), providers.join(QStringLiteral(", "))},
               {QStringLiteral("isNewUser"), logFlag(result.isNewUser.value_or(false))},
               {QStringLiteral("emailVerified"), logFlag(result.user->isEmailVerified())}});
    co_return result.user;
}

namespace {
// Holds only the client, which outlives every provider, so it may finish after the provider that
// started it is gone.
Task<void> forgetGoogleSession(GoogleSignInClient& client) {
    try {
        co_await client.signOut();
        Log::info(Cat::auth, QStringLiteral("[Google] Session removed at sign-out"));
    } catch (const std::exception& error) {
        Log::error(Cat::auth, QStringLiteral("[Google] Failed to remove session at sign-out"),
                   LogError(error), {{QStringLiteral("error"), QString::fromUtf8(error.what())}});
    }
}
} // namespace

Task<void> GoogleAuthProvider::signOut() {
    configureKeychainHelper();
    return forgetGoogleSession(m_client);
}

} // namespace penwick
