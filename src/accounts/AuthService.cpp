#include "accounts/AuthService.h"

#include "accounts/FirestoreService.h"
#include "accounts/KeychainService.h"
#include "accounts/ModelUserProfileStore.h"
#include "accounts/UserProfileStore.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "model/UserProfile.h"

#include <QPointer>

namespace penwick {

using Cat = Log::Category;

AuthService::AuthService(Dependencies deps, QObject* parent)
    : QObject(parent), m_client(deps.authClient), m_googleClient(deps.googleClient),
      m_keychainService(deps.keychainService), m_firestore(deps.firestore),
      m_defaults(deps.defaults) {
    Q_ASSERT(m_client && m_googleClient && deps.keychain && m_firestore && m_defaults);
    m_googleKeychain = std::make_shared<GoogleKeychainHelper>(*deps.keychain);
    m_providers = std::make_unique<AuthProviderManager>(
        std::make_unique<AppleAuthProvider>(deps.appleStateQuery),
        std::make_unique<GoogleAuthProvider>(*m_googleClient, *m_client, m_googleKeychain,
                                             deps.hasWindow),
        std::make_unique<EmailAuthProvider>(*m_client));
    m_profileManager = std::make_shared<AuthProfileManager>(*m_firestore, *m_client);
    m_sessionManager = std::make_unique<AuthSessionManager>(*m_firestore, deps.encryption);
}

AuthService::~AuthService() {
    // The client outlives us; it must not keep calling into a gone service.
    if (m_listener) {
        m_listener->remove();
    }
}

void AuthService::startListening(ModelContext& context) {
    startListening(std::make_shared<ModelUserProfileStore>(context));
}

std::optional<QString> AuthService::currentUserId() const {
    return currentUser() ? std::optional(currentUser()->uid()) : std::nullopt;
}

void AuthService::startListening(std::shared_ptr<UserProfileStore> profiles) {
    if (m_listener) {
        Log::debug(
            Cat::auth,
            QStringLiteral("Auth state listener already active — skipping duplicate registration"));
        return;
    }
    Log::debug(Cat::auth, QStringLiteral("Starting auth state listener"));
    m_profiles = std::move(profiles);
    QPointer<AuthService> self(this);
    m_listener = m_client->addStateDidChangeListener([self](const AuthUserPtr& user) {
        if (self) {
            self->handleAuthStateChange(user);
        }
    });
    Q_EMIT listenerRegistered();
}

void AuthService::handleAuthStateChange(const AuthUserPtr& user) {
    const quint64 generation = ++m_generation;
    spawn([this, user, generation] { return runListenerStep(user, generation); });
}

Task<void> AuthService::runListenerStep(AuthUserPtr user, quint64 generation) {
    QPointer<AuthService> self(this);
    // The password belongs to the sign-in that gave it: when the service ends that session or
    // moves to another account, it must not seal the next user's keys.
    if (!user || (currentUser() && currentUser()->uid() != user->uid())) {
        m_sessionPassword.clear();
    }
    m_currentUser = user;
    if (!user) {
        m_userProfile = nullptr;
        m_authState = AuthState::unauthenticated;
        co_return;
    }
    std::shared_ptr<UserProfileStore> profiles = m_profiles;
    const std::shared_ptr<AuthProfileManager> manager = m_profileManager;
    const ProfileProcessingResult result =
        co_await manager->processAuthenticatedUser(user, *profiles);
    if (!self) {
        co_return;
    }
    if (generation != m_generation || currentUser() != user) {
        Log::debug(Cat::auth, QStringLiteral("Dropping a profile result of an earlier sign-in"),
                   {{QStringLiteral("userId"), user->uid()}});
        co_return;
    }
    applyProfileResult(result);
}

void AuthService::applyProfileResult(const ProfileProcessingResult& result) {
    switch (result.kind) {
    case ProfileProcessingResult::Kind::authenticated:
        m_userProfile = result.profile;
        m_isNewAccount = result.isNewAccount;
        m_authState = AuthState::authenticated;
        break;
    case ProfileProcessingResult::Kind::failed:
        m_errorMessage = result.message;
        m_authState = AuthState::unauthenticated;
        break;
    case ProfileProcessingResult::Kind::emailVerificationRequired:
        m_authState = AuthState::emailVerification;
        break;
    }
}

void AuthService::verifyStoredAppleCredential() {
    const auto stored = m_defaults->stringValue(kAppleUserIdKey);
    if (!stored) {
        return;
    }
    if (currentProvider() != AuthProvider::apple) {
        return;
    }
    QPointer<AuthService> self(this);
    spawn([self, id = *stored]() -> Task<void> {
        if (!self) {
            co_return;
        }
        const auto status = co_await self->m_providers->apple().checkAppleCredentialState(id);
        if (!self || (status != AppleAuthProvider::AppleCredentialStatus::revoked &&
                      status != AppleAuthProvider::AppleCredentialStatus::notFound)) {
            co_return;
        }
        self->clearStoredAppleUserID();
        try {
            self->signOut();
            Log::info(Cat::auth,
                      QStringLiteral("Auto-signed out after Apple credential revocation"));
        } catch (const std::exception& error) {
            Log::error(Cat::auth, QStringLiteral("Failed to sign out after Apple revocation"),
                       LogError(error),
                       {{QStringLiteral("error"), QString::fromUtf8(error.what())}});
        }
    });
}

void AuthService::clearStoredAppleUserID() {
    m_defaults->remove(kAppleUserIdKey);
    Log::debug(Cat::auth, QStringLiteral("Cleared stored Apple user ID"));
}

QList<AuthProvider> AuthService::linkedProviders() const {
    QList<AuthProvider> out;
    if (!currentUser()) {
        return out;
    }
    for (const auto& entry : currentUser()->providerData()) {
        if (const auto provider = authprovider::fromRawValue(entry.providerId)) {
            out.append(*provider);
        }
    }
    return out;
}

AuthProvider AuthService::currentProvider() const {
    const auto providers = linkedProviders();
    if (providers.contains(AuthProvider::apple)) {
        return AuthProvider::apple;
    }
    if (providers.contains(AuthProvider::google)) {
        return AuthProvider::google;
    }
    return AuthProvider::email;
}

bool AuthService::hasPasswordProvider() const {
    return linkedProviders().contains(AuthProvider::email);
}

Task<void> AuthService::restoreGoogleSession() {
    if (currentProvider() != AuthProvider::google) {
        co_return;
    }
    co_await m_providers->google().restorePreviousSignIn();
}

Task<void> AuthService::signIn(QString email, QString password) {
    const WipeOnExit wipePassword(password);
    QPointer<AuthService> self(this);
    const AuthUserPtr user = co_await m_providers->email().signIn(email, password);
    if (!self) {
        co_return;
    }
    m_currentUser = user;
    m_sessionPassword.set(password);
}

Task<void> AuthService::signInWithGoogle() {
    QPointer<AuthService> self(this);
    const AuthUserPtr user = co_await m_providers->google().signIn();
    if (!self) {
        co_return;
    }
    m_currentUser = user;
}

void AuthService::completeOnboarding() {
    if (m_authState != AuthState::onboarding || !currentUser() ||
        !currentUser()->isEmailVerified() || !userProfile()) {
        return;
    }
    m_authState = AuthState::authenticated;
    Log::info(Cat::auth, QStringLiteral("Onboarding completed"),
              {{QStringLiteral("userId"), currentUser()->uid()}});
}

std::optional<QString> AuthService::onboardingBlocker() const {
    if (m_authState != AuthState::onboarding) {
        return QStringLiteral("Onboarding is not in progress.");
    }
    if (!currentUser()) {
        return QStringLiteral("Not signed in");
    }
    if (!currentUser()->isEmailVerified()) {
        return QStringLiteral("Verify your email address before continuing.");
    }
    if (!userProfile()) {
        return QStringLiteral("Your profile is still loading. Try again in a moment.");
    }
    return std::nullopt;
}

Task<void> AuthService::checkEmailVerified() {
    if (!m_profiles) {
        throw AuthError::makeNoCurrentUser();
    }
    QPointer<AuthService> self(this);
    const quint64 generation = m_generation;
    const AuthUserPtr user = m_client->currentUser();
    std::shared_ptr<UserProfileStore> profiles = m_profiles;
    const std::shared_ptr<AuthProfileManager> manager = m_profileManager;
    const ProfileProcessingResult result = co_await manager->checkEmailVerified(*profiles);
    if (!self || generation != m_generation || m_client->currentUser() != user) {
        co_return;
    }
    if (currentUser() != user) {
        m_currentUser = user;
    }
    applyProfileResult(result);
}

Task<void> AuthService::updateDisplayName(QString name) {
    name = trimmedOfSpaces(name);
    if (name.isEmpty()) {
        throw AuthError::makeSignUpFailed(QStringLiteral("Enter a name."));
    }
    const AuthUserPtr user = currentUser();
    const std::shared_ptr<UserProfile> profile = userProfile();
    const std::shared_ptr<UserProfileStore> profiles = m_profiles;
    if (!user || !profile || !profiles) {
        throw AuthError::makeNoCurrentUser();
    }
    QPointer<AuthService> self(this);
    co_await user->updateDisplayName(name);
    if (!self || userProfile() != profile) {
        co_return;
    }
    const QString previous = profile->displayName();
    const QDateTime previousUpdate = profile->updatedAt();
    profile->setDisplayName(name);
    profile->setUpdatedAt(QDateTime::currentDateTimeUtc());
    try {
        profiles->save();
    } catch (...) {
        profile->setDisplayName(previous);
        profile->setUpdatedAt(previousUpdate);
        throw;
    }
    Log::info(Cat::auth, QStringLiteral("Display name updated"),
              {{QStringLiteral("userId"), user->uid()}});
    Q_EMIT userProfileChanged();
}

Task<void> AuthService::reauthenticate(QString email, QString password) {
    const AuthUserPtr user = currentUser();
    if (!user) {
        throw AuthError::makeNoCurrentUser();
    }
    QPointer<AuthService> self(this);
    co_await user->reauthenticate(email, password);
    if (self && currentUser() == user) {
        m_sessionPassword.set(password);
    }
}

Task<void> AuthService::requestEmailChange(QString newEmail) {
    const AuthUserPtr user = currentUser();
    if (!user) {
        throw AuthError::makeNoCurrentUser();
    }
    co_await user->verifyBeforeUpdateEmail(newEmail);
    Log::info(Cat::auth, QStringLiteral("E-mail change verification sent"),
              {{QStringLiteral("userId"), user->uid()}});
}

void AuthService::updateAvatarURL(const std::optional<QString>& path) {
    const std::shared_ptr<UserProfile> profile = userProfile();
    if (!profile || !m_profiles) {
        throw AuthError::makeNoCurrentUser();
    }
    const std::optional<QString> previous = profile->avatarURL();
    const QDateTime previousUpdate = profile->updatedAt();
    profile->setAvatarURL(path);
    profile->setUpdatedAt(QDateTime::currentDateTimeUtc());
    try {
        m_profiles->save();
    } catch (...) {
        profile->setAvatarURL(previous);
        profile->setUpdatedAt(previousUpdate);
        throw;
    }
    Q_EMIT userProfileChanged();
}

void AuthService::signOut() {
    m_client->signOut();
    ++m_generation;
    m_currentUser = nullptr;
    m_userProfile = nullptr;
    m_errorMessage = std::nullopt;
    m_sessionPassword.clear();
    clearStoredAppleUserID();
    m_authState = AuthState::unauthenticated;
    Log::info(Cat::auth, QStringLiteral("User signed out, session state cleared"));
    // The Google session must not outlive the app's own: the next user of this computer would
    // otherwise be signed back in silently. The removal finishes on its own, after this service
    // if need be.
    spawn([google = &m_providers->google()] { return google->signOut(); });
}

Task<void> AuthService::createInitialKeyBackup(QString orgId, qint64 keyVersion) {
    if (!currentUser()) {
        Log::warning(Cat::encryption,
                     QStringLiteral("No current user — skipping initial key backup"),
                     {{QStringLiteral("orgId"), orgId}});
        co_return;
    }
    auto password = m_sessionPassword.reveal();
    if (!password) {
        Log::warning(
            Cat::encryption,
            QStringLiteral("No session password cached — skipping initial key backup"),
            {{QStringLiteral("orgId"), orgId}, {QStringLiteral("userId"), currentUser()->uid()}});
        co_return;
    }
    const QString uid = currentUser()->uid();
    QString copy = std::move(*password);
    password.reset();
    co_await m_sessionManager->createKeyBackupOnInitialKeyReceipt(uid, std::move(copy), orgId,
                                                                  keyVersion);
}

Task<bool> AuthService::sendVerificationEmail() {
    const AuthUserPtr user = m_client->currentUser();
    if (!user || user->isEmailVerified()) {
        co_return false;
    }
    std::optional<LogError> failure;
    try {
        co_await user->sendEmailVerification();
    } catch (const std::exception& error) {
        failure = LogError(error);
    }
    if (failure) {
        Log::error(Cat::auth, QStringLiteral("Verification email failed"), *failure,
                   {{QStringLiteral("userId"), user->uid()},
                    {QStringLiteral("error"), failure->description()}});
        co_return false;
    }
    Log::info(Cat::auth, QStringLiteral("Verification email sent"),
              {{QStringLiteral("userId"), user->uid()}});
    co_return true;
}

Task<void> AuthService::resendVerificationEmail() {
    const AuthUserPtr user = m_client->currentUser();
    if (!user) {
        throw AuthError::makeNoCurrentUser();
    }
    co_await user->sendEmailVerification();
}

} // namespace penwick
