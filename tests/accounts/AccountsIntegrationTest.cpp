// The whole sign-in road on the embedded backends with no network: local identity, local
// accounts, local document database, model store, keychain.
#include "AccountsFixture.h"

#include "accounts/GoogleKeychainHelper.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

TEST(AccountsIntegrationTest, SignInRestartAndSignOutOverTheSameStoreFiles) {
    QTemporaryDir dir;
    VirtualScheduler scheduler;
    LogCapture log;
    InMemoryKeychain keychain; // the desktop keychain outlives the app
    UserDefaults defaults;
    QString uid;
    {
        AccountsStack first(dir.path(), scheduler, keychain, defaults);
        first.service.startListening(first.models.mainContext());
        scheduler.runPending();
        ASSERT_EQ(first.service.authState(), AuthState::unauthenticated);
        first.signInWithGoogle();
        scheduler.runPending();
        ASSERT_EQ(first.service.authState(), AuthState::authenticated);
        EXPECT_TRUE(first.service.isNewAccount());
        uid = first.service.currentUser()->uid();
        const auto user = first.documents.readDocument(QStringLiteral("users/") + uid);
        ASSERT_TRUE(user.exists) << "the profile document";
        EXPECT_EQ(fields::string(user.data, QStringLiteral("email")), kGail.email);
        EXPECT_EQ(fields::string(user.data, QStringLiteral("authProvider")),
                  QStringLiteral("google.com"));
        EXPECT_TRUE(fields::date(user.data, QStringLiteral("createdAt")).has_value());
        EXPECT_TRUE(keychain.item(GoogleKeychainTokenStore::kItemName, QStringLiteral("OAuth")));
    }
    scheduler.advanceSeconds(3600);

    {
        AccountsStack second(dir.path(), scheduler, keychain, defaults);
        second.service.startListening(second.models.mainContext());
        scheduler.runPending();
        ASSERT_EQ(second.service.authState(), AuthState::authenticated);
        EXPECT_EQ(second.service.currentUser()->uid(), uid);
        EXPECT_FALSE(second.service.isNewAccount());
        EXPECT_EQ(second.profileCount(), 1);
        run(second.service.restoreGoogleSession());
        EXPECT_TRUE(second.google.currentUser().has_value());
        EXPECT_TRUE(log.contains(QStringLiteral("[Google] Session restored silently")));

        // The settings' e-mail change re-authenticates with a password; the key backup uses it.
        second.auth.setPassword(uid, QStringLiteral("correct horse"));
        run(second.service.signIn(kGail.email, QStringLiteral("correct horse")));
        EXPECT_TRUE(second.service.hasSessionPassword());
        run(second.service.createInitialKeyBackup(QStringLiteral("ORG-1"), 1));
        EXPECT_EQ(second.keyBackup.passwords, QStringList{QStringLiteral("correct horse")});
        EXPECT_TRUE(
            second.documents.readDocument(QStringLiteral("users/%1/keyBackups/ORG-1").arg(uid))
                .exists);

        second.service.signOut();
        scheduler.runPending();
        EXPECT_EQ(second.service.authState(), AuthState::unauthenticated);
        EXPECT_FALSE(second.service.hasSessionPassword());
        EXPECT_FALSE(keychain.item(GoogleKeychainTokenStore::kItemName, QStringLiteral("OAuth")))
            << "the Google session must not outlive the sign-out";
        EXPECT_FALSE(second.google.currentUser().has_value());
        run(second.service.createInitialKeyBackup(QStringLiteral("ORG-2"), 1));
        EXPECT_EQ(second.keyBackup.passwords.size(), 1);
        for (const QString& line : log.lines()) {
            EXPECT_FALSE(line.contains(QStringLiteral("correct horse")))
                << "no password in the log";
        }
    }

    AccountsStack third(dir.path(), scheduler, keychain, defaults);
    EXPECT_EQ(third.auth.currentUser(), nullptr) << "the sign-out is kept too";
}

} // namespace
