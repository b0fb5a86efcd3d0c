// The gate in a window on a real display, over the embedded backends, driven with xdotool: a
// new user signs in through the local identity chooser, an e-mail account verifies its address
// from the link in the outbox, onboarding is skipped, and a second user accepts an invitation
// link. Each account screen is saved as a picture (screenshots/ in the build folder).
#include "AccountScreensFixture.h"
#include "kit/KeyboardFocus.h"
#include "model/Organization.h"
#include "model/UserProfile.h"
#include "support/X11TestUtil.h"
#include "ui/account/AcceptInvitationView.h"
#include "ui/account/LocalIdentityDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

using namespace penwick;
using namespace penwick::test;

namespace {

using Screen = AuthGateViewModel::Screen;

class AuthGateX11Test : public AccountScreensTest {
protected:
    QWidget window;
    AuthGate* gate = nullptr;
    QTimer pump;

    void SetUp() override {
        // As the program does for every window: Return on buttons, rings, Tab in screen order.
        KeyboardFocus::install();
        // The backends run on the virtual scheduler; its due work is run as the event loop turns.
        pump.setInterval(5);
        QObject::connect(&pump, &QTimer::timeout, [this] { scheduler.runPending(); });
        pump.start();
    }

    void openWindow(Device& device) {
        auto deps = AuthGate::Dependencies{device.service(),
                                           device.workspaces(),
                                           *device.orgs.organizations,
                                           *device.orgs.invites,
                                           *device.orgs.keyRecovery,
                                           device.accounts.sync.get(),
                                           scheduler,
                                           scheduler,
                                           device.defaults,
                                           nullptr};
        gate = new AuthGate(deps, &window);
        auto* signedIn = new QWidget;
        signedIn->setObjectName(QStringLiteral("signedInContent"));
        gate->setMainContent(signedIn);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(gate);
        window.resize(900, 760);
        window.move(0, 0);
        window.show();
        ASSERT_TRUE(
            waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
    }

    bool showsScreen(Screen screen) {
        return waitUntil([&] { return gate->model().screen() == screen; }, 15000);
    }

    template <typename W = QWidget> W* find(const QString& name) {
        return window.findChild<W*>(name);
    }

    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(waitUntil([&] { return widget->isVisible() && widget->isEnabled(); }));
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        ASSERT_EQ(
            xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                     QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")}),
            0);
    }

    void type(const QString& text) {
        ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
                           text}),
                  0);
    }

    void key(const QString& keys) { ASSERT_EQ(xdotool({QStringLiteral("key"), keys}), 0); }

    // Whether a label of the open invitation screen reads `text`. The labels are listed once: the
    // ends of two lists from separate findChildren calls make no range.
    bool invitationShows(const QString& text) {
        QWidget* screen = gate->invitationScreen();
        if (!screen) {
            return false;
        }
        const QList<QLabel*> labels = screen->findChildren<QLabel*>();
        return std::any_of(labels.cbegin(), labels.cend(),
                           [&](const QLabel* label) { return label->text() == text; });
    }

    void screenshot(const QString& name) {
        waitUntil([] { return false; }, 300); // let the screen settle and paint
        QDir().mkpath(QStringLiteral(PENWICK_ACCOUNT_SCREENSHOTS));
        const QString path =
            QStringLiteral(PENWICK_ACCOUNT_SCREENSHOTS "/") + name + QStringLiteral(".png");
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    }
};

TEST_F(AuthGateX11Test, ANewUserSignsInThroughTheLocalIdentity) {
    ann.google.setChooser([this] { return chooseLocalIdentity(&window); });
    openWindow(ann);
    EXPECT_EQ(gate->model().screen(), Screen::loading);
    auth().startListening(ann.context());
    ASSERT_TRUE(showsScreen(Screen::signIn));
    screenshot(QStringLiteral("sign-in"));

    click(find(QStringLiteral("auth_button_continueWithGoogle")));
    LocalIdentityDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = window.findChild<LocalIdentityDialog*>();
        return dialog && dialog->isVisible();
    }));
    auto* email = dialog->findChild<QLineEdit*>(QStringLiteral("localIdentity_email"));
    ASSERT_TRUE(waitUntil([&] { return email->hasFocus(); }));
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("gail@example.com"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("Gail"));
    const QString typed = email->text();
    key(QStringLiteral("Return"));

    ASSERT_TRUE(showsScreen(Screen::main))
        << "typed: " << typed.toStdString()
        << ", dialog shown: " << (window.findChild<LocalIdentityDialog*>() != nullptr)
        << ", state: " << authStateName(auth().authState()).toStdString()
        << ", error: " << auth().errorMessage().value_or(QString()).toStdString()
        << ", screen error: " << [&] {
               QStringList texts;
               for (auto* label : window.findChildren<QLabel*>()) {
                   if (label->isVisible()) {
                       texts << label->text();
                   }
               }
               return texts.join(QStringLiteral(" | ")).toStdString();
           }();
    EXPECT_EQ(gate->currentScreen(), find(QStringLiteral("signedInContent")));
    ASSERT_TRUE(auth().currentUser());
    EXPECT_EQ(auth().currentUser()->email(), QStringLiteral("gail@example.com"));
    EXPECT_EQ(auth().userProfile()->displayName(), QStringLiteral("Gail"));
}

TEST_F(AuthGateX11Test, AnEmailAccountVerifiesFromTheOutboxLink) {
    openWindow(ann);
    signInUnverified(QStringLiteral("ed@example.com"));
    ASSERT_TRUE(showsScreen(Screen::emailVerification));
    // The screen sent the mail itself when it appeared.
    ASSERT_TRUE(waitUntil([&] { return outbox().size() == 1; }));
    screenshot(QStringLiteral("verification"));

    click(find(QStringLiteral("auth_button_verifyEmail")));
    ASSERT_TRUE(waitUntil([&] {
        return window.findChild<QWidget*>(QStringLiteral("auth_button_verifyEmail"))->isEnabled();
    }));
    EXPECT_EQ(gate->model().screen(), Screen::emailVerification);
    screenshot(QStringLiteral("verification-not-yet"));

    followLastLink();
    // Return checks again.
    key(QStringLiteral("Return"));
    ASSERT_TRUE(showsScreen(Screen::main));
    EXPECT_TRUE(auth().userProfile());
}

TEST_F(AuthGateX11Test, OnboardingIsSkippedForThePersonalWorkspace) {
    ann.signUp(QStringLiteral("ann@example.com"), QStringLiteral("password-1"),
               QStringLiteral("Ann"));
    AuthServiceTestAccess::enterOnboarding(auth());
    openWindow(ann);
    ASSERT_TRUE(showsScreen(Screen::onboarding));
    screenshot(QStringLiteral("onboarding"));

    click(find(QStringLiteral("onboarding_card_Create an Organization")));
    auto* name = find<QLineEdit>(QStringLiteral("onboarding_field_Organization Name"));
    ASSERT_TRUE(waitUntil([&] { return name->isVisible(); }));
    EXPECT_FALSE(find(QStringLiteral("onboarding_button_Create"))->isEnabled());
    click(name);
    type(QStringLiteral("Acme Writers"));
    ASSERT_TRUE(
        waitUntil([&] { return find(QStringLiteral("onboarding_button_Create"))->isEnabled(); }));
    screenshot(QStringLiteral("onboarding-create"));
    // Back to the cards, then on in the personal workspace.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Back") && button->isVisible()) {
            click(button);
            break;
        }
    }
    click(find(QStringLiteral("onboarding_skip")));
    ASSERT_TRUE(showsScreen(Screen::main));
    EXPECT_EQ(ann.workspaces().currentWorkspace(), Workspace::personal());
}

TEST_F(AuthGateX11Test, ASecondUserAcceptsAnInvitationLink) {
    // Ann runs an organization on her computer; the invitation reaches Bea's by its link.
    const QString annId = ann.signUp(QStringLiteral("ann@example.com"),
                                     QStringLiteral("password-1"), QStringLiteral("Ann"));
    const auto organization = run(ann.orgs.organizations->createOrganization(
        QStringLiteral("Acme Writers"), QStringLiteral("acme-writers"), annId,
        QStringLiteral("Ann"), QStringLiteral("ann@example.com"), ann.context()));
    const QString orgId = organization->firestoreId();
    const QByteArray orgKey = *ann.storedKey(orgId, annId);
    ProducedInvitation invite;
    invite.orgId = orgId;
    invite.inviteId = QStringLiteral("inv-7");
    invite.token = QStringLiteral("tok-7");
    invite.email = QStringLiteral("bea@example.com");
    invite.invitedBy = annId;
    invite.expiresAt = scheduler.currentDateTime().addDays(7);
    invite.write(cloud, orgKey);

    Device bea(dir.filePath(QStringLiteral("bea")), scheduler, documents);
    const QString beaId = bea.signUp(QStringLiteral("bea@example.com"),
                                     QStringLiteral("password-2"), QStringLiteral("Bea"));
    openWindow(bea);
    ASSERT_TRUE(showsScreen(Screen::main));
    const auto link = bea.orgs.invites->parseInviteURL(
        QStringLiteral("penwick://invite?org=%1&id=inv-7&token=tok-7").arg(orgId));
    ASSERT_TRUE(link);
    gate->openInvitation(*link);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("invitation_accept")) != nullptr; }));
    screenshot(QStringLiteral("invitation"));

    click(find(QStringLiteral("invitation_accept")));
    ASSERT_TRUE(waitUntil([&] { return gate->invitationScreen() == nullptr; }, 15000));
    // A link cut short opens the sheet with why, not nothing.
    const QString problem = *bea.orgs.invites->unusableLinkProblem(
        QStringLiteral("penwick://invite?org=%1").arg(orgId));
    gate->openInvitation(InviteLinkParams{{}, {}, {}, problem});
    ASSERT_TRUE(waitUntil([&] { return invitationShows(problem); }));
    gate->model().dismissInvitation();
    ASSERT_TRUE(waitUntil([&] { return gate->invitationScreen() == nullptr; }));
    EXPECT_FALSE(gate->model().pendingInvite());
    EXPECT_EQ(bea.storedKey(orgId, beaId), orgKey);
    EXPECT_TRUE(
        cloud.readDocument(QStringLiteral("tenants/%1/members/%2").arg(orgId, beaId)).exists);
    EXPECT_EQ(gate->model().screen(), Screen::main);

    // The key-recovery screen over the signed-in content, on its first step.
    gate->showKeyRecovery();
    ASSERT_TRUE(waitUntil([&] { return gate->keyRecoveryScreen() != nullptr; }));
    screenshot(QStringLiteral("key-recovery"));
    click(find(QStringLiteral("keyRecovery_close")));
    ASSERT_TRUE(waitUntil([&] { return gate->keyRecoveryScreen() == nullptr; }));
}

// The window is already active when the sign-in screen replaces the loading face (the window
// manager gave it the keyboard at once): the keyboard is on "Continue with Google", with its
// ring, and Return presses it. Qt puts the focus on a first control only as a window turns
// active, which here was over the loading face, which has none.
TEST_F(AuthGateX11Test, TheSignInScreenTakesTheKeyboardInAnActiveWindow) {
    ann.google.setChooser([this] { return chooseLocalIdentity(&window); });
    openWindow(ann);
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    EXPECT_EQ(gate->model().screen(), Screen::loading);
    auth().startListening(ann.context());
    ASSERT_TRUE(showsScreen(Screen::signIn));
    QWidget* google = find(QStringLiteral("auth_button_continueWithGoogle"));
    ASSERT_NE(google, nullptr);
    ASSERT_TRUE(waitUntil([&] { return google->hasFocus(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("no focus"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([&] {
        auto* dialog = window.findChild<LocalIdentityDialog*>();
        return dialog && dialog->isVisible();
    })) << "Return pressed nothing";
}

} // namespace
