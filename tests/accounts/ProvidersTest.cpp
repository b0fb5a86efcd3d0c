#include "accounts/AppleAuthProvider.h"
#include "accounts/AuthProviderManager.h"
#include "accounts/EmailAuthProvider.h"
#include "accounts/GoogleAuthProvider.h"
#include "accounts/GoogleKeychainHelper.h"

#include "AccountsTestUtil.h"
#include "FakeGoogleSignInClient.h"
#include "foundation/VirtualScheduler.h"
#include "platform/cloud/LocalAuthClient.h"
#include "platform/cloud/LocalIdentity.h"
#include "platform/keychain/InMemoryKeychain.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::run;

namespace {

class ProvidersTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    VirtualScheduler scheduler;
    test::LogCapture log;
    std::unique_ptr<LocalAuthClient> auth = makeAuth();
    InMemoryKeychain keychain;
    std::shared_ptr<GoogleKeychainHelper> helper = std::make_shared<GoogleKeychainHelper>(keychain);
    test::FakeGoogleSignInClient google;
    bool windowAvailable = true;
    GoogleAuthProvider provider{google, *auth, helper, [this] { return windowAvailable; }};

    std::unique_ptr<LocalAuthClient>
    makeAuth(std::optional<QString> clientId = QStringLiteral("penwick-local-client")) {
        LocalAuthClient::Options o;
        o.outboxDir = dir.filePath(QStringLiteral("outbox"));
        o.passwordIterations = 1000;
        o.googleClientId = clientId;
        return std::make_unique<LocalAuthClient>(o, scheduler, scheduler);
    }
    static GoogleUser googleUser(const QString& email) {
        const LocalIdentity identity{QStringLiteral("sub-") + email, email, QStringLiteral("G")};
        return GoogleUser{identity.subject, email, identity.displayName, identity.toIdToken(),
                          QStringLiteral("access")};
    }
    QString failureOf(Task<AuthUserPtr> task) {
        auto outcome = test::start(std::move(task));
        const auto error = outcome->errorAs<AuthError>();
        return error ? error->userMessage() : QStringLiteral("<no AuthError>");
    }
};

TEST_F(ProvidersTest, EmailSignInHidesWhyItFailedAndKeepsTheAddressPrivate) {
    EmailAuthProvider email(*auth);
    auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw"));
    for (const auto& [address, password] :
         {std::pair{QStringLiteral("ann@example.com"), QStringLiteral("bad")},
          std::pair{QStringLiteral("nobody@example.com"), QStringLiteral("pw")},
          std::pair{QStringLiteral("not an address"), QStringLiteral("pw")}}) {
        EXPECT_EQ(failureOf(email.signIn(address, password)),
                  QStringLiteral("Sign in failed: Invalid email or password"));
    }
    EXPECT_EQ(log.count(QStringLiteral("Sign-in failed")), 3);
    const AuthUserPtr user =
        run(email.signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    EXPECT_TRUE(log.contains(QStringLiteral("Sign-in succeeded {userId=") + user->uid()));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("ann@example.com"))) << line.toStdString();
    }
}

TEST_F(ProvidersTest, PasswordResetNeverFailsTowardsTheForm) {
    EmailAuthProvider email(*auth);
    run(email.sendPasswordReset(QStringLiteral("nobody@example.com")));
    EXPECT_TRUE(log.contains(QStringLiteral("Password reset failed")));
    auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw"));
    run(email.sendPasswordReset(QStringLiteral("ann@example.com")));
    EXPECT_TRUE(log.contains(QStringLiteral("Password reset email sent")));
}

TEST_F(ProvidersTest, GoogleSignInExchangesTheTokensOnceTheHelperIsInstalled) {
    google.onSignIn = [] { return googleUser(QStringLiteral("gail@example.com")); };
    const AuthUserPtr user = run(provider.signIn());
    EXPECT_EQ(user->email(), QStringLiteral("gail@example.com"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("[Google] Firebase client ID obtained {clientId=penwick-…}")));
    EXPECT_TRUE(log.contains(QStringLiteral("[Google] Firebase sign-in succeeded")));
    EXPECT_TRUE(log.contains(QStringLiteral("isNewUser=true")));
    EXPECT_EQ(keychain.item(GoogleKeychainTokenStore::kItemName, QStringLiteral("OAuth")),
              user->providerData().value(0).uid.toUtf8());
    run(provider.signIn());
    EXPECT_EQ(google.tokenStoreInstalls, 1);
    EXPECT_EQ(log.count(QStringLiteral("Configuring the keyring helper for Google sessions")), 1);
}

TEST_F(ProvidersTest, GoogleFailuresBecomeTheFormMessages) {
    struct Case {
        std::function<GoogleUser()> step;
        QString message;
    };
    const QList<Case> cases{
        {[]() -> GoogleUser {
             throw GoogleSignInError(GoogleSignInError::Canceled, QStringLiteral("canceled"));
         },
         QStringLiteral("Sign in failed: Google Sign-In was cancelled.")},
        {[]() -> GoogleUser {
             throw GoogleSignInError(GoogleSignInError::Emm, QStringLiteral("blocked"));
         },
         QStringLiteral("Sign in failed: Google Sign-In failed: blocked")},
        {[]() -> GoogleUser { throw std::runtime_error("boom"); },
         QStringLiteral("Sign in failed: Google Sign-In failed. Please try again.")},
        {[]() -> GoogleUser {
             return GoogleUser{QStringLiteral("x"), {}, {}, std::nullopt, QStringLiteral("a")};
         },
         QStringLiteral("Sign in failed: Could not get Google ID token")},
        {[]() -> GoogleUser {
             return GoogleUser{QStringLiteral("x"), {}, {}, QStringLiteral("forged"), {}};
         },
         QStringLiteral("Sign in failed: Could not sign in with Google. Please try again.")},
    };
    for (const Case& c : cases) {
        google.onSignIn = c.step;
        google.inMemory.reset();
        EXPECT_EQ(failureOf(provider.signIn()), c.message);
    }
    EXPECT_FALSE(log.contains(QStringLiteral("[Google] Unexpected error {error=canceled")));

    windowAvailable = false;
    EXPECT_EQ(failureOf(provider.signIn()),
              QStringLiteral("Sign in failed: Cannot present Google Sign-In — no active window"));
    windowAvailable = true;
    auth = makeAuth(std::nullopt);
    GoogleAuthProvider unconfigured(google, *auth, helper);
    EXPECT_EQ(failureOf(unconfigured.signIn()),
              QStringLiteral("Sign in failed: Google Sign-In configuration error"));
}

TEST_F(ProvidersTest, AKeychainErrorFallsBackToTheTokensInMemory) {
    google.onSignIn = [this]() -> GoogleUser {
        google.inMemory = googleUser(QStringLiteral("gail@example.com"));
        throw GoogleSignInError(GoogleSignInError::Keychain, QStringLiteral("keychain"));
    };
    // The fake sets inMemory in onSignIn before throwing; keep it across the throw.
    const AuthUserPtr user = run(provider.signIn());
    EXPECT_EQ(user->email(), QStringLiteral("gail@example.com"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("[Google] Keyring error — in-memory fallback succeeded")));

    google.onSignIn = [this]() -> GoogleUser {
        google.inMemory.reset();
        throw GoogleSignInError(GoogleSignInError::Keychain, QStringLiteral("keychain"));
    };
    EXPECT_EQ(
        failureOf(provider.signIn()),
        QStringLiteral(
            "Sign in failed: Google sign-in failed because the keyring could not be read. Please "
            "try again."));
}

TEST_F(ProvidersTest, AnAddressTakenByAPasswordAccountIsACollision) {
    auth->createUser(QStringLiteral("pat@example.com"), QStringLiteral("pw"));
    google.onSignIn = [] { return googleUser(QStringLiteral("pat@example.com")); };
    auto outcome = test::start(provider.signIn());
    const auto error = outcome->errorAs<AuthError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), AuthError::accountCollision);
    EXPECT_EQ(
        error->userMessage(),
        QStringLiteral("An account with pat@example.com already exists using Email & Password. "
                       "Please sign in with Email & Password first, then link your new "
                       "provider in Settings."));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[Google] Account collision — email already used with password [<private>]")));
}

TEST_F(ProvidersTest, ExistingProviderIsReadOnlyFromAKnownProviderIdText) {
    auto collision = [](QVariant provider) {
        return AuthClientError(AuthClientError::AccountExistsWithDifferentCredential, {},
                               {{AuthClientError::kProviderIdKey, provider}});
    };
    EXPECT_EQ(AuthProviderManager::existingProvider(collision(QStringLiteral("apple.com"))),
              AuthProvider::apple);
    EXPECT_FALSE(AuthProviderManager::existingProvider(collision(QStringLiteral("Apple.com"))));
    EXPECT_FALSE(AuthProviderManager::existingProvider(collision(QStringLiteral("github.com"))));
    EXPECT_FALSE(AuthProviderManager::existingProvider(collision(42)));
    EXPECT_FALSE(
        AuthProviderManager::existingProvider(AuthClientError(AuthClientError::InternalError, {})));
}

TEST_F(ProvidersTest, RestoreNeverThrowsAndSignOutRemovesTheSession) {
    run(provider.restorePreviousSignIn());
    EXPECT_TRUE(log.contains(
        QStringLiteral("[Google] Session restore failed — user will re-auth via browser")));
    EXPECT_TRUE(log.contains(QStringLiteral("isKeychainError=false")));
    google.onSignIn = [] { return googleUser(QStringLiteral("gail@example.com")); };
    run(provider.signIn());
    run(provider.restorePreviousSignIn());
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[Google] Session restored silently {hasCurrentUser=true, hasIdToken=true}")));
    run(provider.signOut());
    EXPECT_EQ(keychain.size(), 0u);
    EXPECT_FALSE(google.currentUser().has_value());
}

using AppleStatus = AppleAuthProvider::AppleCredentialStatus;

Task<AppleAuthProvider::QueryAnswer> answer(AppleStatus state, QString error) {
    co_return AppleAuthProvider::QueryAnswer{state, error};
}

TEST(AppleAuthProviderTest, LinuxAnswersUnknownAndTheMappingKeepsTheReportedState) {
    test::LogCapture log;
    AppleAuthProvider onLinux;
    EXPECT_EQ(run(onLinux.checkAppleCredentialState(QStringLiteral("apple-1"))),
              AppleStatus::unknown)
        << "never notFound, which would sign every Apple user out";
    EXPECT_TRUE(log.contains(QStringLiteral("Unknown Apple credential state")));

    log.clear();
    AppleAuthProvider failing(
        [](QString) { return answer(AppleStatus::revoked, QStringLiteral("timeout")); });
    EXPECT_EQ(run(failing.checkAppleCredentialState(QStringLiteral("apple-1"))),
              AppleStatus::revoked);
    const QStringList lines = log.lines(QStringLiteral("auth"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Apple credential state check failed")));
    EXPECT_EQ(lines[1], QStringLiteral("Apple credential revoked"));

    AppleAuthProvider transferred([](QString) { return answer(AppleStatus::transferred, {}); });
    EXPECT_EQ(run(transferred.checkAppleCredentialState(QStringLiteral("a"))),
              AppleStatus::transferred);
    EXPECT_TRUE(log.contains(QStringLiteral("Apple credential transferred to new team")));
}

TEST(AuthTypesTest, ProvidersAndMessages) {
    EXPECT_EQ(authprovider::fromRawValue(QStringLiteral("google.com")), AuthProvider::google);
    for (const QString& raw :
         {QStringLiteral("Google.com"), QStringLiteral("password "), QString()}) {
        EXPECT_FALSE(authprovider::fromRawValue(raw).has_value());
    }
    EXPECT_EQ(
        AuthError::makeAccountCollision(QStringLiteral("a@b.c"), AuthProvider::apple).userMessage(),
        QStringLiteral("An account with a@b.c already exists using Apple. Please sign in with "
                       "Apple first, then link your new provider in Settings."));
    EXPECT_EQ(
        AuthError::makeOwnsOrganizations({QStringLiteral("A"), QStringLiteral("B")}).userMessage(),
        QStringLiteral("You own 2 organization(s). Transfer ownership or delete them before "
                       "deleting your account."));
    EXPECT_EQ(AuthError::makeNoCurrentUser().userMessage(),
              QStringLiteral("No authenticated user"));
}

} // namespace
