// The verification screen's model: the mail on appearance, the check, and the resend cap and
// cooldown, which hold per account for the session.
#include "ui/account/EmailVerificationViewModel.h"
#include "AccountScreensFixture.h"

using namespace penwick;
using namespace penwick::test;

namespace {

class EmailVerificationViewModelTest : public AccountScreensTest {
protected:
    VerificationMailLedger ledger;
    std::unique_ptr<EmailVerificationViewModel> screen() {
        return std::make_unique<EmailVerificationViewModel>(auth(), ledger, scheduler);
    }
};

TEST_F(EmailVerificationViewModelTest, TheFirstAppearanceSendsOneMailAndLaterOnesNone) {
    signInUnverified();
    auto first = screen();
    EXPECT_EQ(first->address(), QStringLiteral("ann@example.com"));
    run(first->appear());
    EXPECT_EQ(outbox().size(), 1);
    EXPECT_FALSE(first->errorMessage());
    EXPECT_FALSE(first->successMessage());
    first.reset();
    run(screen()->appear());
    EXPECT_EQ(outbox().size(), 1) << "showing the screen again sent another mail";
}

TEST_F(EmailVerificationViewModelTest, AFailedFirstMailSaysSoAndTheNextAppearanceTriesAgain) {
    signInUnverified();
    QFile::remove(ann.auth.outboxDir());
    QDir(ann.auth.outboxDir()).removeRecursively();
    QFile blocker(ann.auth.outboxDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // the outbox cannot be made
    blocker.close();
    auto model = screen();
    run(model->appear());
    EXPECT_EQ(model->errorMessage(), EmailVerificationViewModel::firstMailFailedMessage());
    QFile::remove(ann.auth.outboxDir());
    run(screen()->appear());
    EXPECT_EQ(outbox().size(), 1);
}

TEST_F(EmailVerificationViewModelTest, ResendsAreCappedAndCooledDownPerAccountForTheSession) {
    signInUnverified();
    auto model = screen();
    struct Step {
        const char* action; // "resend", "reopen" or "wait N"
        int resendCount;
        bool canResend;
        int cooldown;
        QString title;
    };
    const Step steps[] = {
        {"resend", 1, true, 0, QStringLiteral("Resend Email")},
        {"resend", 2, true, 0, QStringLiteral("Resend Email")},
        {"resend", 3, false, 60, QStringLiteral("Try again in 60s")},
        {"wait 1", 3, false, 59, QStringLiteral("Try again in 59s")},
        {"wait 0.5", 3, false, 59, QStringLiteral("Try again in 59s")},
        // A screen shown anew for the same account keeps the count and the cooldown.
        {"reopen", 3, false, 59, QStringLiteral("Try again in 59s")},
        {"resend", 3, false, 59, QStringLiteral("Try again in 59s")},
        {"wait 59", 3, false, 0, QStringLiteral("Resend Email")},
        {"reopen", 3, false, 0, QStringLiteral("Resend Email")},
    };
    int mails = 0;
    for (const Step& step : steps) {
        const QString action = QString::fromLatin1(step.action);
        if (action == QLatin1String("resend")) {
            const bool allowed = model->canResend();
            run(model->resendVerification());
            mails += allowed ? 1 : 0;
            if (allowed) {
                EXPECT_EQ(model->successMessage(), QStringLiteral("Verification email sent!"));
            }
        } else if (action == QLatin1String("reopen")) {
            model = screen();
        } else {
            scheduler.advanceSeconds(action.section(QLatin1Char(' '), 1).toDouble());
        }
        EXPECT_EQ(model->resendCount(), step.resendCount) << step.action;
        EXPECT_EQ(model->canResend(), step.canResend) << step.action;
        EXPECT_EQ(model->cooldownRemaining(), step.cooldown) << step.action;
        EXPECT_EQ(model->resendTitle(), step.title) << step.action;
        EXPECT_EQ(model->capReached(), step.resendCount >= 3) << step.action;
        EXPECT_EQ(outbox().size(), mails) << step.action;
    }
}

TEST_F(EmailVerificationViewModelTest, AnotherAccountHasItsOwnCap) {
    signInUnverified();
    auto model = screen();
    for (int i = 0; i < 3; ++i) {
        run(model->resendVerification());
    }
    ASSERT_TRUE(model->capReached());
    auth().signOut();
    run(ann.auth.createUser(QStringLiteral("bob@example.com"), QStringLiteral("password-2")));
    run(auth().signIn(QStringLiteral("bob@example.com"), QStringLiteral("password-2")));
    scheduler.runPending();
    auto bobs = screen();
    EXPECT_EQ(bobs->resendCount(), 0);
    EXPECT_TRUE(bobs->canResend());
}

TEST_F(EmailVerificationViewModelTest, AFailedResendShowsWhyAndIsNotCounted) {
    signInUnverified();
    auto model = screen();
    run(model->resendVerification());
    ASSERT_EQ(model->resendCount(), 1);
    QDir(ann.auth.outboxDir()).removeRecursively();
    QFile blocker(ann.auth.outboxDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    run(model->resendVerification());
    EXPECT_TRUE(model->errorMessage());
    EXPECT_FALSE(model->successMessage()) << "a resend clears the earlier success";
    EXPECT_EQ(model->resendCount(), 1);
    EXPECT_FALSE(model->isResending());
    EXPECT_TRUE(model->canResend());
}

TEST_F(EmailVerificationViewModelTest, TheCheckWaitsForTheLinkThenSignsIn) {
    signInUnverified();
    auto model = screen();
    run(model->appear());
    run(model->checkVerification());
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("Email not yet verified. Please check your inbox and click the "
                             "link."));
    EXPECT_FALSE(model->isChecking());
    EXPECT_EQ(auth().authState(), AuthState::emailVerification);

    followLastLink();
    run(model->checkVerification());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(auth().authState(), AuthState::authenticated);
    EXPECT_TRUE(auth().userProfile());
}

TEST_F(EmailVerificationViewModelTest, CheckingWithNobodySignedInSaysSo) {
    auth().startListening(ann.context());
    scheduler.runPending();
    auto model = screen();
    EXPECT_EQ(model->address(), QStringLiteral("your email"));
    run(model->checkVerification());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("No authenticated user"));
}

TEST_F(EmailVerificationViewModelTest, SigningOutLeavesTheScreen) {
    signInUnverified();
    auto model = screen();
    model->signOut();
    EXPECT_EQ(auth().authState(), AuthState::unauthenticated);
    EXPECT_FALSE(model->errorMessage());
}

} // namespace
