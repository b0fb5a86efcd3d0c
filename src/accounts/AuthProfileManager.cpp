#include "accounts/AuthProfileManager.h"
#include "model/UserProfile.h"

#include "accounts/FirestoreService.h"
#include "accounts/UserProfileStore.h"
#include "logging/Log.h"

namespace penwick {

using Cat = Log::Category;

AuthProfileManager::AuthProfileManager(FirestoreServiceProtocol& firestore, AuthClient& client)
    : m_firestore(firestore), m_client(client) {}

Task<ProfileProcessingResult>
AuthProfileManager::processAuthenticatedUser(AuthUserPtr user, UserProfileStore& profiles) {
    const QString uid = user->uid();
    const auto entries = user->providerData();
    QStringList providerIds;
    bool trustedProvider = false;
    bool isGoogle = false;
    for (const auto& entry : entries) {
        providerIds << entry.providerId;
        trustedProvider = trustedProvider || entry.providerId == QLatin1String("apple.com") ||
                          entry.providerId == QLatin1String("google.com");
        isGoogle = isGoogle || entry.providerId == QLatin1String("google.com");
    }
    Log::info(
        Cat::auth, QStringLiteral("Processing authenticated user"),
        {{QStringLiteral("userId"), uid},
         {QStringLiteral("providers"), providerIds.join(QStringLiteral(", "))},
         {QStringLiteral("emailVerified"), logFlag(user->isEmailVerified())},
         {QStringLiteral("isGoogleUser"), logFlag(isGoogle)},
         {QStringLiteral("displayName"), user->displayName().value_or(QStringLiteral("nil"))}});

    if (!trustedProvider && !user->isEmailVerified()) {
        Log::info(Cat::auth,
                  QStringLiteral("Email user not verified, entering email verification state"),
                  {{QStringLiteral("userId"), uid}});
        co_return ProfileProcessingResult::emailVerificationRequired();
    }

    try {
        const IdTokenResult token = co_await user->getIdTokenResult(true);
        const auto verified = token.claims.constFind(QStringLiteral("email_verified"));
        Log::debug(
            Cat::auth, QStringLiteral("ID token refreshed before setting authenticated"),
            {{QStringLiteral("userId"), uid},
             {QStringLiteral("email_verified"),
              verified == token.claims.cend() ? QStringLiteral("nil") : verified->toString()}});
    } catch (const std::exception& error) {
        Log::warning(
            Cat::auth,
            QStringLiteral("Failed to force-refresh ID token — proceeding with cached token"),
            {{QStringLiteral("userId"), uid},
             {QStringLiteral("error"), QString::fromUtf8(error.what())}});
    }

    std::shared_ptr<UserProfile> profile;
    bool isNew = false;
    try {
        const auto found = profiles.profilesForUid(uid);
        if (!found.empty()) {
            profile = found.front();
            Log::info(Cat::auth, QStringLiteral("Authenticated with existing profile"),
                      {{QStringLiteral("userId"), uid}});
            // An address changed at the service (a verified e-mail change) reaches the profile.
            const QString serviceEmail = user->email().value_or(QString());
            if (!serviceEmail.isEmpty() && serviceEmail != profile->email()) {
                profile->setEmail(serviceEmail);
                profiles.save();
            }
        } else {
            profile = profiles.insertProfile(uid, user->email().value_or(QString()),
                                             user->displayName().value_or(QStringLiteral("User")));
            profiles.save();
            isNew = true;
            Log::info(Cat::auth,
                      QStringLiteral("New user — skipping onboarding, going to authenticated"),
                      {{QStringLiteral("userId"), uid}});
        }
    } catch (const std::exception& error) {
        Log::error(Cat::auth, QStringLiteral("Failed to load/create user profile"), LogError(error),
                   {{QStringLiteral("userId"), uid},
                    {QStringLiteral("error"), QString::fromUtf8(error.what())}});
        co_return ProfileProcessingResult::failed(kProfileFailureMessage);
    }

    const QString provider =
        entries.isEmpty() ? QStringLiteral("unknown") : entries.first().providerId;
    spawn([this, uid, email = user->email().value_or(QString()),
           name = user->displayName().value_or(QStringLiteral("User")),
           provider] { return syncUserMetadata(uid, email, name, provider); });
    co_return ProfileProcessingResult::authenticated(profile, isNew);
}

Task<void> AuthProfileManager::syncUserMetadata(QString uid, QString email, QString displayName,
                                                QString provider) {
    try {
        co_await m_firestore.syncUserMetadata(uid, email, displayName, provider);
    } catch (const std::exception& error) {
        Log::warning(Cat::auth,
                     QStringLiteral("Failed to sync user metadata to Firestore — non-blocking"),
                     {{QStringLiteral("userId"), uid},
                      {QStringLiteral("error"), QString::fromUtf8(error.what())}});
    }
}

Task<ProfileProcessingResult> AuthProfileManager::checkEmailVerified(UserProfileStore& profiles) {
    const AuthUserPtr user = m_client.currentUser();
    if (!user) {
        throw AuthError::makeNoCurrentUser();
    }
    co_await user->reload();
    if (!user->isEmailVerified()) {
        throw AuthError::makeEmailNotVerified();
    }
    co_return co_await processAuthenticatedUser(user, profiles);
}

} // namespace penwick
