// The views over their models, offscreen: what each shows and enables for the states the models
// reach. The behaviour itself is the models' and is tested there.
#include "AccountScreensFixture.h"
#include "ui/account/AcceptInvitationView.h"
#include "ui/account/AccountWidgets.h"
#include "ui/account/AuthView.h"
#include "ui/account/EmailVerificationView.h"
#include "ui/account/EmailVerificationViewModel.h"
#include "ui/account/KeyRecoveryView.h"
#include "ui/account/KeyRecoveryViewModel.h"
#include "ui/account/LocalIdentityDialog.h"
#include "ui/account/OnboardingView.h"
#include "ui/account/OnboardingViewModel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace penwick;
using namespace penwick::test;

namespace {

class AccountViewsTest : public AccountScreensTest {
protected:
    template <typename W = QWidget> static W* child(QWidget& root, const QString& name) {
        auto* found = root.findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    static QPushButton* button(QWidget& root, const QString& text) {
        for (auto* candidate : root.findChildren<QPushButton*>()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    static bool showsText(QWidget& root, const QString& text) {
        for (auto* label : root.findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(&root)) {
                return true;
            }
        }
        for (auto* row : root.findChildren<account::MessageRow*>()) {
            if (row->text() == text && row->isVisibleTo(&root)) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(AccountViewsTest, TheGateShowsTheFailureFaceAndRetryWaitsAgain) {
    AuthGate gate(gateDependencies());
    EXPECT_EQ(gate.currentScreen()->objectName(), QStringLiteral("gate_loading"));
    EXPECT_EQ(gate.currentScreen()->accessibleName(), QStringLiteral("Loading Penwick"));
    // An empty page first, as the window was: a session settling at once shows nothing else.
    EXPECT_TRUE(gate.currentScreen()->findChildren<QWidget*>().isEmpty());
    scheduler.advance(AuthGateViewModel::kLoadingFaceDelay);
    EXPECT_TRUE(showsText(gate, QStringLiteral("Loading...")));
    scheduler.advanceSeconds(15);
    EXPECT_TRUE(showsText(gate, QStringLiteral("Unable to connect")));
    EXPECT_EQ(gate.currentScreen()->accessibleName(),
              QStringLiteral("Unable to connect to Penwick"));
    child<QPushButton>(gate, QStringLiteral("gate_retry"))->click();
    EXPECT_TRUE(showsText(gate, QStringLiteral("Loading...")));
    EXPECT_FALSE(showsText(gate, QStringLiteral("Unable to connect")));

    QSignalSpy shown(&gate, &AuthGate::mainContentShownChanged);
    auth().startListening(ann.context());
    scheduler.runPending();
    EXPECT_NE(qobject_cast<AuthView*>(gate.currentScreen()), nullptr);
    ann.signUp(QStringLiteral("ann@example.com"), QStringLiteral("password-1"),
               QStringLiteral("Ann"));
    EXPECT_EQ(gate.currentScreen()->objectName(), QStringLiteral("gate_mainPlaceholder"));
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(AccountViewsTest, ContentFromAFactoryLivesAsLongAsTheSignIn) {
    AuthGate gate(gateDependencies());
    int made = 0;
    gate.setContentFactory([&made](QWidget* parent) {
        ++made;
        auto* content = new QWidget(parent);
        content->setObjectName(QStringLiteral("content"));
        return content;
    });
    auth().startListening(ann.context());
    scheduler.runPending();
    EXPECT_EQ(made, 0);
    ann.signUp(QStringLiteral("ann@example.com"), QStringLiteral("password-1"),
               QStringLiteral("Ann"));
    EXPECT_EQ(made, 1);
    QPointer<QWidget> first = gate.currentScreen();
    EXPECT_EQ(first->objectName(), QStringLiteral("content"));
    auth().signOut();
    EXPECT_EQ(gate.mainContent(), nullptr);
    run(auth().signIn(QStringLiteral("ann@example.com"), QStringLiteral("password-1")));
    scheduler.runPending();
    EXPECT_EQ(made, 2);
    EXPECT_NE(gate.currentScreen(), first.data());
}

TEST_F(AccountViewsTest, TheResetModeShowsTheFormAndItsRefusal) {
    AuthViewModel model(auth(), ann.defaults, scheduler);
    AuthView view(model, AuthViewModel::InitialMode::forgotPassword);
    view.show();
    EXPECT_TRUE(model.showForgotPassword());
    QPushButton* send = child<QPushButton>(view, QStringLiteral("auth_button_sendResetLink"));
    ASSERT_TRUE(send);
    EXPECT_TRUE(send->isVisible());
    EXPECT_FALSE(child(view, QStringLiteral("auth_button_continueWithGoogle"))->isVisible());
    send->click();
    EXPECT_TRUE(showsText(view, QStringLiteral("Please enter your email address")));
    button(view, QStringLiteral("\u2190  Back to Sign In"))->click();
    EXPECT_TRUE(child(view, QStringLiteral("auth_button_continueWithGoogle"))->isVisible());
    EXPECT_FALSE(showsText(view, QStringLiteral("Please enter your email address")));
}

// The sign-in card heads with the application's icon, and leaves it out when there is none.
TEST_F(AccountViewsTest, TheSignInCardHeadsWithTheApplicationsIcon) {
    const auto iconShown = [&] {
        AuthViewModel model(auth(), ann.defaults, scheduler);
        AuthView view(model, AuthViewModel::InitialMode::signIn);
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (label->pixmap().size() == QSize(72, 72))
                return true;
        return false;
    };
    QImage square(96, 96, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::darkBlue);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(square)));
    EXPECT_TRUE(iconShown());
    QApplication::setWindowIcon(QIcon());
    EXPECT_FALSE(iconShown());
}

// The reset card is made only when first asked for, here after the sign-in card has shown.
TEST_F(AccountViewsTest, ASignInScreenAskedForTheResetFormShowsItThenGoesBack) {
    AuthViewModel model(auth(), ann.defaults, scheduler);
    AuthView view(model, AuthViewModel::InitialMode::signIn);
    view.show();
    EXPECT_TRUE(child(view, QStringLiteral("auth_button_continueWithGoogle"))->isVisible());
    model.setEmail(QStringLiteral("ann@example.com"));
    model.setShowForgotPassword(true);
    QPushButton* send = child<QPushButton>(view, QStringLiteral("auth_button_sendResetLink"));
    ASSERT_TRUE(send);
    EXPECT_TRUE(send->isVisible());
    EXPECT_EQ(child<QLineEdit>(view, QStringLiteral("auth_field_Email"))->text(),
              QStringLiteral("ann@example.com"));
    EXPECT_FALSE(child(view, QStringLiteral("auth_button_continueWithGoogle"))->isVisible());
    button(view, QStringLiteral("\u2190  Back to Sign In"))->click();
    EXPECT_TRUE(child(view, QStringLiteral("auth_button_continueWithGoogle"))->isVisible());
    EXPECT_FALSE(send->isVisible());
}

TEST_F(AccountViewsTest, TheVerificationScreenMutesResendAtTheCap) {
    signInUnverified();
    VerificationMailLedger ledger;
    EmailVerificationViewModel model(auth(), ledger, scheduler);
    EmailVerificationView view(model);
    auto* resend = child<QPushButton>(view, QStringLiteral("auth_button_resendEmail"));
    ASSERT_TRUE(resend);
    EXPECT_TRUE(resend->isEnabled());
    for (int i = 0; i < 3; ++i) {
        run(model.resendVerification());
    }
    EXPECT_FALSE(resend->isEnabled());
    EXPECT_EQ(resend->text(), QStringLiteral("Try again in 60s"));
    EXPECT_TRUE(showsText(view, QStringLiteral("Maximum resend attempts reached. Please check "
                                               "your spam folder.")));
    scheduler.advanceSeconds(61);
    EXPECT_EQ(resend->text(), QStringLiteral("Resend Email"));
    EXPECT_FALSE(resend->isEnabled());
}

TEST_F(AccountViewsTest, OnboardingEnablesCreateForAnyTypedName) {
    OnboardingViewModel model(auth(), ann.workspaces(), *ann.orgs.organizations);
    OnboardingView view(model);
    auto* create = child<QPushButton>(view, QStringLiteral("onboarding_button_Create"));
    ASSERT_TRUE(create);
    child<QPushButton>(view, QStringLiteral("onboarding_card_Create an Organization"))->click();
    EXPECT_EQ(model.selectedOption(), OnboardingViewModel::OnboardingOption::createOrg);
    EXPECT_FALSE(create->isEnabled());
    model.setOrgName(QStringLiteral("   "));
    EXPECT_TRUE(create->isEnabled());
    button(view, QStringLiteral("Back"))->click();
    EXPECT_FALSE(model.selectedOption());
    EXPECT_EQ(model.orgName(), QStringLiteral("   "));
}

TEST_F(AccountViewsTest, ALockedRequestDisablesRecovery) {
    const QString uid = ann.signUp(QStringLiteral("ann@example.com"), QStringLiteral("password-1"),
                                   QStringLiteral("Ann"));
    Workspace workspace;
    workspace.id = QStringLiteral("ORG");
    workspace.type = Workspace::WorkspaceType::organization(QStringLiteral("ORG"));
    ann.workspaces().setCurrentWorkspace(workspace);
    fulfilKeyRequest(cloud, QStringLiteral("ORG"), uid, testKey('K'),
                     QStringLiteral("correct horse battery"));
    KeyRecoveryViewModel model(*ann.orgs.keyRecovery, auth(), ann.workspaces(), nullptr);
    int dismissed = 0;
    KeyRecoveryView view(model, [&] { ++dismissed; });
    run(model.appear());
    ASSERT_EQ(model.step(), KeyRecoveryViewModel::RecoveryStep::requestPassphrase);
    auto* recover = child<QPushButton>(view, QStringLiteral("keyRecovery_action"));
    ASSERT_TRUE(recover);
    EXPECT_FALSE(recover->isEnabled());
    model.setPassphrase(QStringLiteral("correct horse battery"));
    EXPECT_TRUE(recover->isEnabled());
    cloud.commitWrites({DocumentWrite::set(
        QStringLiteral("tenants/ORG/keyRequests/") + uid,
        {{QStringLiteral("status"), QStringLiteral("locked")}, {QStringLiteral("attempts"), 5}},
        true)});
    scheduler.runPending();
    EXPECT_FALSE(recover->isEnabled());
    EXPECT_TRUE(showsText(view, QStringLiteral("Request locked. Ask your admin to re-fulfill with "
                                               "a new passphrase.")));
    EXPECT_TRUE(showsText(view, KeyRecoveryViewModel::lockedMessage()));
    child<QPushButton>(view, QStringLiteral("keyRecovery_close"))->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(ann.orgs.keyRecovery->fulfillmentListener());
}

} // namespace

// The local stand-in for Google's page proposes the computer's own account in a form its own
// check accepts, so Continue works without typing; whatever the user types is checked the same.
TEST(LocalIdentityDialogTest, TheProposedAddressCanBeTakenAsItIs) {
    const QByteArray before = qgetenv("USER");
    const auto restore = qScopeGuard([&] { qputenv("USER", before); });
    for (const char* user : {"ann", "root", "j.doe"}) {
        qputenv("USER", user);
        penwick::LocalIdentityDialog dialog;
        auto* email = dialog.findChild<QLineEdit*>(QStringLiteral("localIdentity_email"));
        ASSERT_NE(email, nullptr);
        EXPECT_EQ(email->text(),
                  QString::fromLatin1(user) + QStringLiteral("@localhost.localdomain"));
        QPushButton* proceed = nullptr;
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("Continue"))
                proceed = button;
        }
        ASSERT_NE(proceed, nullptr);
        EXPECT_TRUE(proceed->isEnabled()) << user;
        email->setText(QStringLiteral("ann@localhost"));
        EXPECT_FALSE(proceed->isEnabled());
    }
    EXPECT_EQ(penwick::LocalIdentityDialog::proposedAddress(QStringLiteral("gail@example.com")),
              QStringLiteral("gail@example.com"));
}

// The invitation's member count: the word agrees with the number.
TEST(AcceptInvitationViewTest, TheMemberCountAgreesWithItsNumber) {
    const std::vector<std::pair<qint64, QString>> table = {{0, QStringLiteral("0 members")},
                                                           {1, QStringLiteral("1 member")},
                                                           {2, QStringLiteral("2 members")},
                                                           {1234, QStringLiteral("1234 members")}};
    for (const auto& [count, text] : table)
        EXPECT_EQ(penwick::AcceptInvitationView::memberCountText(count), text);
}
