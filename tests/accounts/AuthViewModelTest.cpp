#include "accounts/AuthViewModel.h"
#include "accounts/AccountsAssembly.h"
#include "accounts/AuthRateLimiter.h"
#include "accounts/AuthService.h"
#include "accounts/FirestoreService.h"

#include "AccountsTestUtil.h"
#include "FakeGoogleSignInClient.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/cloud/LocalAuthClient.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/cloud/LocalIdentity.h"
#include "platform/keychain/InMemoryKeychain.h"

#include <QDir>
#include <QFile>
#include <QProperty>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace penwick;
using penwick::test::run;

namespace {

TEST(AuthRateLimiterTest, TheNthRequestLocksOutForADoublingTimeUpToTheCap) {
    VirtualScheduler clock;
    UserDefaults defaults;
    AuthRateLimiter limiter(defaults, clock);
    const QString key = QStringLiteral("resetPw_a@b.c");
    // Lockout after the n-th request, n = 1…14.
    const QList<double> expected{0, 0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 900, 900};
    for (int n = 1; n <= expected.size(); ++n) {
        limiter.recordAttempt(key, 3, 900);
        const auto end = limiter.lockoutEnd(key);
        if (expected[n - 1] == 0) {
            EXPECT_FALSE(end.has_value()) << "request " << n;
        } else {
            ASSERT_TRUE(end.has_value()) << "request " << n;
            EXPECT_EQ(clock.currentDateTime().msecsTo(*end), qint64(expected[n - 1] * 1000)) << n;
        }
        clock.advanceSeconds(1000);
        EXPECT_FALSE(limiter.lockoutEnd(key).has_value()) << "a past lockout is none";
    }
    EXPECT_EQ(defaults.intValue(AuthRateLimiter::attemptsKey(key)), 14);
}

TEST(AuthRateLimiterTest, HugeCountsNeitherOverflowNorShortenTheLockout) {
    for (qint64 attempts :
         {qint64(65), qint64(66), qint64(1) << 40, std::numeric_limits<qint64>::max()}) {
        EXPECT_EQ(AuthRateLimiter::lockoutSeconds(attempts, 3, 900), 900.0) << attempts;
    }
    VirtualScheduler clock;
    UserDefaults defaults;
    AuthRateLimiter limiter(defaults, clock);
    defaults.setValue(AuthRateLimiter::attemptsKey(QStringLiteral("k")),
                      std::numeric_limits<qint64>::max());
    limiter.recordAttempt(QStringLiteral("k"), 3, 900);
    EXPECT_EQ(defaults.intValue(AuthRateLimiter::attemptsKey(QStringLiteral("k"))),
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(clock.currentDateTime().msecsTo(*limiter.lockoutEnd(QStringLiteral("k"))), 900000);
    defaults.setValue(AuthRateLimiter::lockoutKey(QStringLiteral("z")), 0.0);
    EXPECT_FALSE(limiter.lockoutEnd(QStringLiteral("z")).has_value());
}

class AuthViewModelTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    VirtualScheduler scheduler;
    test::LogCapture log;
    UserDefaults defaults;
    std::unique_ptr<LocalAuthClient> auth = [this] {
        LocalAuthClient::Options o;
        o.outboxDir = dir.filePath(QStringLiteral("outbox"));
        o.passwordIterations = 1000;
        return std::make_unique<LocalAuthClient>(o, scheduler, scheduler);
    }();
    LocalDocumentDatabase db{QString(), scheduler, scheduler};
    InMemoryKeychain keychain;
    test::FakeGoogleSignInClient google;
    AccountsAssembly accounts{{*auth, google, db, keychain, defaults, scheduler}};
    AuthService& service = *accounts.auth;
    AuthViewModel model{service, defaults, scheduler};

    QString resetWith(const QString& email) {
        model.setEmail(email);
        run(model.sendPasswordReset());
        return model.errorMessage().value_or(QString());
    }
};

TEST_F(AuthViewModelTest, TheEmailCheck) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c :
         {Case{"ann@example.com", true}, Case{"  ann@example.com\t", true},
          Case{"@example.com", false}, Case{"ann@", false}, Case{"ann@@example.com", true},
          Case{"a@b@c.d", true}, Case{"ann@localhost", false}, Case{"   ", false},
          Case{"ann@example\n", false}}) {
        EXPECT_EQ(AuthViewModel::isValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
    }
}

TEST_F(AuthViewModelTest, ResetValidatesThenLocksOutPerNormalisedAddress) {
    EXPECT_EQ(resetWith(QString()), QStringLiteral("Please enter your email address"));
    EXPECT_EQ(resetWith(QStringLiteral("   ")),
              QStringLiteral("Please enter a valid email address"));
    EXPECT_FALSE(model.resetSent());

    auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw"));
    const QString typed = QStringLiteral("  Ann@Example.com ");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(resetWith(typed), QString()) << "request " << i + 1;
        EXPECT_TRUE(model.resetSent());
        EXPECT_FALSE(model.isLoading());
    }
    EXPECT_EQ(defaults.intValue(QStringLiteral("authRateLimit_resetPw_ann@example.com_attempts")),
              3);
    scheduler.advanceSeconds(0.8);
    EXPECT_EQ(resetWith(typed), QStringLiteral("Too many reset requests. Try again in 1s."));
    EXPECT_EQ(defaults.intValue(QStringLiteral("authRateLimit_resetPw_ann@example.com_attempts")),
              3)
        << "a refused request is not counted";
    scheduler.advanceSeconds(0.3);
    EXPECT_EQ(resetWith(typed), QString());
    EXPECT_EQ(resetWith(QStringLiteral("ann@example.com")),
              QStringLiteral("Too many reset requests. Try again in 2s."));
    EXPECT_EQ(resetWith(QStringLiteral("other@example.com")), QString())
        << "another address has its own counters, and an unknown one still reads as sent";
    EXPECT_TRUE(model.resetSent());
}

TEST_F(AuthViewModelTest, TheResetMailGoesToTheAddressAsChecked) {
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    EXPECT_EQ(resetWith(QStringLiteral("  ann@example.com\t")), QString());
    EXPECT_TRUE(model.resetSent());
    const QStringList mails = QDir(auth->outboxDir()).entryList(QDir::Files);
    EXPECT_EQ(mails.size(), 1) << "the padded address reached no account";
}

TEST_F(AuthViewModelTest, AFailedResetIsReportedAndNotCounted) {
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    QFile blocker(auth->outboxDir()); // the outbox cannot be made: the service fails
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(resetWith(QStringLiteral("ann@example.com")), AuthViewModel::resetFailedMessage());
    EXPECT_FALSE(model.resetSent());
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(defaults.intValue(QStringLiteral("authRateLimit_resetPw_ann@example.com_attempts")),
              std::nullopt);
    QFile::remove(auth->outboxDir());
    EXPECT_EQ(resetWith(QStringLiteral("ann@example.com")), QString());
    EXPECT_TRUE(model.resetSent());
}

TEST_F(AuthViewModelTest, GoogleSignInSetsTheUserOrShowsTheError) {
    google.onSignIn = []() -> GoogleUser {
        throw GoogleSignInError(GoogleSignInError::Canceled, QStringLiteral("canceled"));
    };
    run(model.signInWithGoogle());
    EXPECT_EQ(model.errorMessage(),
              QStringLiteral("Sign in failed: Google Sign-In was cancelled."));
    EXPECT_FALSE(model.isGoogleLoading());
    EXPECT_EQ(service.currentUser(), nullptr);

    google.onSignIn = [] {
        const LocalIdentity id{QStringLiteral("s1"), QStringLiteral("gail@example.com"), QString()};
        return GoogleUser{id.subject, id.email, {}, id.toIdToken(), QStringLiteral("a")};
    };
    run(model.signInWithGoogle());
    EXPECT_FALSE(model.errorMessage().has_value());
    ASSERT_NE(service.currentUser(), nullptr);
    EXPECT_EQ(service.currentUser()->email(), QStringLiteral("gail@example.com"));
}

TEST_F(AuthViewModelTest, ModesAndToggles) {
    model.applyInitialMode(AuthViewModel::InitialMode::forgotPassword);
    EXPECT_TRUE(model.showForgotPassword());
    resetWith(QString());
    model.toggleMode();
    model.toggleMode();
    EXPECT_FALSE(model.isSignUp());
    EXPECT_FALSE(model.errorMessage().has_value());
    model.backToSignIn();
    EXPECT_FALSE(model.showForgotPassword());
}

// Each property notifies once per real change and nobody for an equal write; bindings follow it,
// and only the form's two fields can be written from outside.
TEST_F(AuthViewModelTest, ObservableStateNotifiesRealChangesOnce) {
    QSignalSpy email(&model, &AuthViewModel::emailChanged);
    QSignalSpy signUp(&model, &AuthViewModel::isSignUpChanged);
    QSignalSpy forgot(&model, &AuthViewModel::showForgotPasswordChanged);
    QSignalSpy loading(&model, &AuthViewModel::isLoadingChanged);
    QSignalSpy googleLoading(&model, &AuthViewModel::isGoogleLoadingChanged);
    QSignalSpy error(&model, &AuthViewModel::errorMessageChanged);
    QSignalSpy success(&model, &AuthViewModel::successMessageChanged);
    QSignalSpy sent(&model, &AuthViewModel::resetSentChanged);
    const auto counts = [&] {
        return QList<qsizetype>{email.count(),   signUp.count(),        forgot.count(),
                                loading.count(), googleLoading.count(), error.count(),
                                success.count(), sent.count()};
    };
    QProperty<QString> shownError(
        [&] { return model.bindableErrorMessage().value().value_or(QString()); });
    QProperty<bool> signUpShown;
    signUpShown.setBinding(model.bindableIsSignUp().makeBinding());

    model.backToSignIn(); // writes only what is already held
    model.setEmail(QString());
    model.applyInitialMode(AuthViewModel::InitialMode::signIn);
    EXPECT_EQ(counts(), (QList<qsizetype>{0, 0, 0, 0, 0, 0, 0, 0}));

    model.setEmail(QStringLiteral("ann"));
    model.setEmail(QStringLiteral("ann"));
    model.toggleMode();
    EXPECT_EQ(counts(), (QList<qsizetype>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(signUpShown.value());

    run(model.sendPasswordReset());
    EXPECT_EQ(shownError.value(), QStringLiteral("Please enter a valid email address"));
    run(model.sendPasswordReset()); // the same message again
    EXPECT_EQ(error.count(), 3) << "shown, cleared and shown again";

    auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw"));
    model.setEmail(QStringLiteral("ann@example.com"));
    run(model.sendPasswordReset());
    EXPECT_EQ(shownError.value(), QString());
    EXPECT_EQ(loading.count(), 2) << "on and off";
    EXPECT_EQ(sent.count(), 1);

    model.bindableIsLoading().setValue(true);
    model.bindableErrorMessage().setValue(QStringLiteral("written from outside"));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(shownError.value(), QString());
    EXPECT_TRUE(model.bindableIsSignUp().isReadOnly());
    EXPECT_TRUE(model.bindableResetSent().isReadOnly());
    EXPECT_FALSE(model.bindableEmail().isReadOnly());
}

} // namespace
