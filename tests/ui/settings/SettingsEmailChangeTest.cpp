// The change-e-mail sheet's model against the embedded accounts: what each failure says, that
// the notice follows only a mail that went out, and that the mailed link changes the address.
#include "accounts/AccountsFixture.h"
#include "settings/RecordingAnalytics.h"
#include "settings/SettingsManager.h"
#include "ui/settings/SettingsViewModel.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

const QString kPassword = QStringLiteral("correct horse");

// Gail, signed in with Google, with a password linked so the address can be changed.
struct EmailFixture {
    EmailFixture()
        : settings(defaults, scheduler), stack(dir.path(), scheduler, keychain, defaults) {
        settings.setAnalyticsService(&analytics.service);
        stack.service.startListening(stack.models.mainContext());
        scheduler.runPending();
        stack.signInWithGoogle();
        scheduler.runPending();
        run(stack.auth.setPassword(stack.service.currentUser()->uid(), kPassword));
        model = std::make_unique<SettingsWindowModel>(
            SettingsWindowModel::Dependencies{&stack.service, &settings, &scheduler}, [] {});
    }
    SettingsViewModel& vm() { return model->viewModel(); }
    QStringList outbox() const {
        return QDir(dir.filePath(QStringLiteral("outbox"))).entryList(QDir::Files, QDir::Name);
    }
    QString lastMail() const {
        QFile file(QDir(dir.filePath(QStringLiteral("outbox"))).filePath(outbox().constLast()));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    int requests() const {
        int count = 0;
        for (const auto& [name, properties] : analytics.events()) {
            count += name == QLatin1String("Settings Action Performed") && properties &&
                     properties->value(QStringLiteral("action")) ==
                         QLatin1String("email_change_requested");
        }
        return count;
    }
    void fill(const QString& address, const QString& password) {
        vm().presentChangeEmail();
        vm().setNewEmailAddress(address);
        vm().setEmailChangePassword(password);
    }

    VirtualScheduler scheduler;
    UserDefaults defaults;
    RecordingAnalytics analytics;
    SettingsManager settings;
    QTemporaryDir dir;
    InMemoryKeychain keychain;
    AccountsStack stack;
    std::unique_ptr<SettingsWindowModel> model;
};

TEST(SettingsEmailChangeTest, EachFailureSaysWhatHappenedAndKeepsTheSheet) {
    const std::optional<AuthClientError::Code> none;
    const struct {
        QString address;
        QString password;
        std::optional<AuthClientError::Code> serviceFailure;
        QString message;
    } cases[] = {
        {QStringLiteral("   "), kPassword, none,
         QStringLiteral("Please enter a valid email address.")},
        {QStringLiteral("gail@example"), kPassword, none,
         QStringLiteral("Please enter a valid email address.")},
        {QStringLiteral("new@example.com"), QStringLiteral("wrong"), none,
         QStringLiteral("Incorrect password. Please try again.")},
        {QStringLiteral("new@example.com"), kPassword + QLatin1Char(' '), none,
         QStringLiteral("Incorrect password. Please try again.")},
        {QStringLiteral("new@example.com"), kPassword, AuthClientError::NetworkError,
         QStringLiteral("Couldn't reach the server. Check your connection and try again.")},
        {QStringLiteral("new@example.com"), kPassword, AuthClientError::TooManyRequests,
         QStringLiteral("Too many attempts. Please wait a few minutes and try again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " / " + c.password.toStdString());
        EmailFixture f;
        f.stack.slowAuth.reauthenticateFailure = c.serviceFailure;
        f.fill(c.address, c.password);
        EXPECT_TRUE(f.vm().canChangeEmail()) << "the texts as typed are not empty";
        run(f.model->changeEmail());
        EXPECT_EQ(f.vm().emailChangeError(), c.message);
        EXPECT_TRUE(f.vm().showChangeEmailModal());
        EXPECT_FALSE(f.vm().showEmailSuccessModal());
        EXPECT_FALSE(f.vm().isLoadingProfileAction());
        EXPECT_EQ(f.vm().newEmailAddress(), c.address);
        EXPECT_EQ(f.vm().emailChangePassword(), c.password);
        EXPECT_TRUE(f.outbox().isEmpty()) << "no mail without a passed check";
        EXPECT_EQ(f.requests(), 1);
    }
}

TEST(SettingsEmailChangeTest, TheNoticeFollowsTheMailWhoseLinkChangesTheAddress) {
    EmailFixture f;
    f.fill(QStringLiteral("  gail.new@example.com\t"), kPassword);
    run(f.model->changeEmail());
    EXPECT_FALSE(f.vm().emailChangeError().has_value());
    EXPECT_FALSE(f.vm().showChangeEmailModal());
    EXPECT_TRUE(f.vm().showEmailSuccessModal());
    EXPECT_EQ(f.vm().emailSuccessAddress(), QStringLiteral("gail.new@example.com"));
    EXPECT_TRUE(f.vm().emailChangePassword().isEmpty());
    EXPECT_EQ(f.vm().newEmailAddress(), QStringLiteral("  gail.new@example.com\t"));
    ASSERT_EQ(f.outbox().size(), 1);
    const QString mail = f.lastMail();
    EXPECT_TRUE(mail.startsWith(QStringLiteral("To: gail.new@example.com\n")));
    EXPECT_EQ(f.stack.service.currentUser()->email(), kGail.email) << "not before the link";

    const QString code =
        QRegularExpression(QStringLiteral("oobCode=([A-Za-z0-9_-]+)")).match(mail).captured(1);
    f.stack.auth.applyActionCode(code);
    run(f.stack.service.currentUser()->reload());
    EXPECT_EQ(f.stack.service.currentUser()->email(), QStringLiteral("gail.new@example.com"));
    // The next sign-in brings the new address to the profile the Profile tab shows.
    f.stack.service.signOut();
    f.scheduler.runPending();
    f.stack.signInWithGoogle();
    f.scheduler.runPending();
    ASSERT_NE(f.stack.service.userProfile(), nullptr);
    EXPECT_EQ(f.stack.service.userProfile()->email(), QStringLiteral("gail.new@example.com"));
    f.vm().dismissInnerModals();
    EXPECT_FALSE(f.vm().isInnerModalPresented());

    // Reopening starts empty.
    f.vm().presentChangeEmail();
    EXPECT_TRUE(f.vm().newEmailAddress().isEmpty());
    EXPECT_FALSE(f.vm().emailChangeError().has_value());
    EXPECT_FALSE(f.vm().canChangeEmail());
}

TEST(SettingsEmailChangeTest, AMailThatCannotGoOutShowsNoNotice) {
    EmailFixture f;
    run(f.stack.auth.createUser(QStringLiteral("taken@example.com"), QStringLiteral("x")));
    f.fill(QStringLiteral("taken@example.com"), kPassword);
    run(f.model->changeEmail());
    EXPECT_EQ(f.vm().emailChangeError(),
              QStringLiteral("Another account already uses this email address."));
    EXPECT_TRUE(f.vm().showChangeEmailModal());
    EXPECT_FALSE(f.vm().showEmailSuccessModal());
    EXPECT_TRUE(f.outbox().isEmpty());
}

TEST(SettingsEmailChangeTest, ASecondRequestWhileOneRunsIsIgnored) {
    EmailFixture f;
    f.stack.slowAuth.delay = std::chrono::seconds(2);
    f.fill(QStringLiteral("gail.new@example.com"), kPassword);
    auto first = start(f.model->changeEmail());
    EXPECT_TRUE(f.vm().isLoadingProfileAction());
    EXPECT_FALSE(f.vm().canChangeEmail());
    auto second = start(f.model->changeEmail());
    EXPECT_TRUE(second->finished) << "answered at once";
    EXPECT_EQ(f.requests(), 1);
    f.scheduler.advance(std::chrono::seconds(3));
    EXPECT_TRUE(first->finished);
    EXPECT_EQ(f.outbox().size(), 1);
    EXPECT_TRUE(f.vm().showEmailSuccessModal());
}

TEST(SettingsEmailChangeTest, ClosingTheSheetForgetsThePassword) {
    EmailFixture f;
    f.fill(QStringLiteral("gail.new@example.com"), kPassword);
    f.model->escapePressed();
    EXPECT_FALSE(f.vm().showChangeEmailModal());
    EXPECT_TRUE(f.vm().emailChangePassword().isEmpty());
}

} // namespace
