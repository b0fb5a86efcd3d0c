#pragma once

#include "accounts/AppleAuthProvider.h"
#include "accounts/AuthProfileManager.h"
#include "accounts/AuthProviderManager.h"
#include "accounts/AuthSessionManager.h"
#include "accounts/AuthTypes.h"
#include "accounts/GoogleKeychainHelper.h"
#include "accounts/SecretText.h"
#include "foundation/Task.h"
#include "model/WorkspaceDependencies.h"
#include "platform/cloud/AuthClient.h"
#include "platform/cloud/GoogleSignInClient.h"

#include <QList>
#include <QObject>
#include <QProperty>

#include <memory>
#include <optional>

namespace penwick {

class FirestoreServiceProtocol;
class KeyBackupEncryption;
class KeychainServiceProtocol;
class ModelContext;
class Keychain;
class UserDefaults;
class UserProfileStore;

// The one place that keeps the signed-in account: it turns every change of the service's user
// into an authentication state, holds the user's local profile and offers the operations around
// an account. Main thread only. Its state is observable and changes only through its own flow
// (the listener, sign-in and sign-out); a write of the value a property holds notifies nobody.
class AuthService : public QObject, public CurrentUserSource {
    Q_OBJECT
    Q_PROPERTY(penwick::AuthState authState READ authState NOTIFY authStateChanged BINDABLE
                   bindableAuthState)
    Q_PROPERTY(penwick::AuthUserPtr currentUser READ currentUser NOTIFY currentUserChanged BINDABLE
                   bindableCurrentUser)
    Q_PROPERTY(std::shared_ptr<penwick::UserProfile> userProfile READ userProfile NOTIFY
                   userProfileChanged BINDABLE bindableUserProfile)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged
                   BINDABLE bindableErrorMessage)
    Q_PROPERTY(bool isNewAccount READ isNewAccount NOTIFY isNewAccountChanged BINDABLE
                   bindableIsNewAccount)
public:
    struct Dependencies {
        AuthClient* authClient = nullptr;
        GoogleSignInClient* googleClient = nullptr;
        Keychain* keychain = nullptr; // holds the Google session
        KeychainServiceProtocol* keychainService = nullptr;
        FirestoreServiceProtocol* firestore = nullptr;
        KeyBackupEncryption* encryption = nullptr;
        UserDefaults* defaults = nullptr; // required
        AppleAuthProvider::StateQuery appleStateQuery;
        GoogleAuthProvider::WindowCheck hasWindow;
    };

    static inline const QString kAppleUserIdKey = QStringLiteral("appleAuthorizedUserID");

    explicit AuthService(Dependencies dependencies, QObject* parent = nullptr);
    ~AuthService() override;

    AuthState authState() const { return m_authState; }
    QBindable<AuthState> bindableAuthState() const { return &m_authState; }
    const AuthUserPtr& currentUser() const { return m_currentUser.value(); }
    QBindable<AuthUserPtr> bindableCurrentUser() const { return &m_currentUser; }
    const std::shared_ptr<UserProfile>& userProfile() const { return m_userProfile.value(); }
    QBindable<std::shared_ptr<UserProfile>> bindableUserProfile() const { return &m_userProfile; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage.value(); }
    QBindable<std::optional<QString>> bindableErrorMessage() const { return &m_errorMessage; }
    bool isNewAccount() const { return m_isNewAccount; }
    QBindable<bool> bindableIsNewAccount() const { return &m_isNewAccount; }
    bool isListening() const { return m_listener != nullptr; }
    // Whether a password of this session is held for the key backup. The password itself is
    // never exposed as state.
    bool hasSessionPassword() const { return m_sessionPassword.has(); }

    // Starts following the service's user; profiles are found and created in `context`.
    void startListening(ModelContext& context);
    void startListening(std::shared_ptr<UserProfileStore> profiles);
    std::optional<QString> currentUserId() const override;
    void applyProfileResult(const ProfileProcessingResult& result);
    void verifyStoredAppleCredential();
    QList<AuthProvider> linkedProviders() const;
    AuthProvider currentProvider() const;
    bool hasPasswordProvider() const;
    Task<void> restoreGoogleSession();
    Task<void> signIn(QString email, QString password);
    // The Google button: runs the browser flow and takes the user it signs in. Throws the
    // provider's error, and then nothing changes.
    Task<void> signInWithGoogle();
    void completeOnboarding();
    // Why completeOnboarding() would do nothing now, as a sentence for the screen; nothing when
    // it would complete.
    std::optional<QString> onboardingBlocker() const;
    // Reloads the signed-in user and, once the address is verified, goes on as after a sign-in
    // (the profile step, then authenticated or, when the profile fails, unauthenticated with the
    // service's message). Throws AuthError noCurrentUser or emailNotVerified, or the reload's
    // own error; a sign-out or another sign-in meanwhile drops the result.
    Task<void> checkEmailVerified();
    // Throws the service's error, and then nothing changes.
    void signOut();
    // Renames the signed-in user: the account at the service first, then the local profile,
    // which is saved, so the name outlives a restart and the next sign-in's metadata sync sends
    // it. `name` is trimmed of tabs and spaces (never line breaks); an empty result changes
    // nothing and throws. Any failure throws with the profile as it was.
    Task<void> updateDisplayName(QString name);
    // Checks the signed-in user's password again with the service. Throws the service's
    // AuthClientError (a wrong password, throttling and a network failure keep their own codes)
    // or AuthError noCurrentUser; on success the password is kept for the key backup.
    Task<void> reauthenticate(QString email, QString password);
    // Asks the service to mail a link to `newEmail` that makes it the account's address once
    // followed. Throws when nobody is signed in or the mail could not be sent.
    Task<void> requestEmailChange(QString newEmail);
    // Points the signed-in user's profile at a picture file (or none) and saves it. Throws when
    // nobody is signed in or the save fails, with the profile as it was.
    void updateAvatarURL(const std::optional<QString>& path);
    Task<void> createInitialKeyBackup(QString orgId, qint64 keyVersion);
    Task<bool> sendVerificationEmail();
    Task<void> resendVerificationEmail();

    AuthProviderManager& providerManager() const { return *m_providers; }
    AuthProfileManager& profileManager() const { return *m_profileManager; }
    AuthSessionManager& sessionManager() const { return *m_sessionManager; }
    KeychainServiceProtocol* keychainService() const { return m_keychainService; }
    AuthClient& authClient() const { return *m_client; }

Q_SIGNALS:
    void authStateChanged(penwick::AuthState state);
    void currentUserChanged();
    void userProfileChanged();
    void errorMessageChanged();
    void isNewAccountChanged();
    void listenerRegistered();

private:
    // Reaches the state no flow of this release enters (onboarding) and users of other
    // platforms' providers; for tests only.
    friend class AuthServiceTestAccess;

    void handleAuthStateChange(const AuthUserPtr& user);
    Task<void> runListenerStep(AuthUserPtr user, quint64 generation);
    void clearStoredAppleUserID();

    AuthClient* m_client;
    GoogleSignInClient* m_googleClient;
    KeychainServiceProtocol* m_keychainService;
    FirestoreServiceProtocol* m_firestore;
    UserDefaults* m_defaults;
    // Shared with the token store it installs into the Google client, whose removal of the
    // session at sign-out may end after this service.
    std::shared_ptr<GoogleKeychainHelper> m_googleKeychain;
    std::unique_ptr<AuthProviderManager> m_providers;
    // Shared with a running profile step, which may outlive the service.
    std::shared_ptr<AuthProfileManager> m_profileManager;
    std::unique_ptr<AuthSessionManager> m_sessionManager;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthService, AuthState, m_authState, AuthState::loading,
                                         &AuthService::authStateChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AuthService, AuthUserPtr, m_currentUser,
                               &AuthService::currentUserChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AuthService, std::shared_ptr<UserProfile>, m_userProfile,
                               &AuthService::userProfileChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AuthService, std::optional<QString>, m_errorMessage,
                               &AuthService::errorMessageChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthService, bool, m_isNewAccount, false,
                                         &AuthService::isNewAccountChanged)
    SecretText m_sessionPassword;
    std::shared_ptr<ListenerRegistration> m_listener;
    std::shared_ptr<UserProfileStore> m_profiles;
    // Bumped by every listener callback and every sign-out: a profile step applies its result
    // only while its generation is still the latest, so a late step cannot undo a sign-out.
    quint64 m_generation = 0;
};

} // namespace penwick
