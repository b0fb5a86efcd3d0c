// The gate's choice of screen, its loading time-out and the pending invitation link.
#include "ui/account/AuthGateViewModel.h"
#include "AccountScreensFixture.h"

#include <QSignalSpy>

using namespace penwick;
using namespace penwick::test;

namespace {

using Screen = AuthGateViewModel::Screen;

class AuthGateViewModelTest : public AccountScreensTest {
protected:
    std::unique_ptr<AuthGateViewModel> gate() {
        return std::make_unique<AuthGateViewModel>(auth(), ann.workspaces(), *ann.orgs.invites,
                                                   scheduler);
    }
    static InviteLinkParams link(const char* inviteId) {
        return {QStringLiteral("ORG"), QString::fromLatin1(inviteId), QStringLiteral("token")};
    }
};

TEST_F(AuthGateViewModelTest, EachStateHasItsScreen) {
    const std::pair<AuthState, Screen> table[] = {
        {AuthState::loading, Screen::loading},
        {AuthState::unauthenticated, Screen::signIn},
        {AuthState::emailVerification, Screen::emailVerification},
        {AuthState::onboarding, Screen::onboarding},
        {AuthState::authenticated, Screen::main},
    };
    for (const auto& [state, screen] : table) {
        EXPECT_EQ(AuthGateViewModel::screenFor(state), screen)
            << authStateName(state).toStdString();
    }
    auto model = gate();
    EXPECT_EQ(model->screen(), Screen::loading);
    auth().startListening(ann.context());
    scheduler.runPending();
    EXPECT_EQ(model->screen(), Screen::signIn);
}

TEST_F(AuthGateViewModelTest, LoadingFailsAfterFifteenSecondsAndRetryWaitsAgain) {
    auto model = gate();
    // (seconds advanced, failure face shown afterwards)
    const std::pair<double, bool> steps[] = {{14.9, false}, {0.1, true}, {100, true}};
    for (const auto& [advance, failed] : steps) {
        scheduler.advanceSeconds(advance);
        EXPECT_EQ(model->loadingTimedOut(), failed) << "after " << advance;
    }
    model->retry();
    EXPECT_FALSE(model->loadingTimedOut());
    scheduler.advanceSeconds(14.9);
    EXPECT_FALSE(model->loadingTimedOut()) << "Retry waits the whole time again";
    scheduler.advanceSeconds(0.1);
    EXPECT_TRUE(model->loadingTimedOut());
}

// A wait shows its face only after a moment, every wait afresh; the user's Retry shows it at once.
TEST_F(AuthGateViewModelTest, TheLoadingFaceShowsOnlyOnceTheWaitLasts) {
    auto model = gate();
    QSignalSpy face(model.get(), &AuthGateViewModel::loadingFaceShownChanged);
    scheduler.advance(AuthGateViewModel::kLoadingFaceDelay - std::chrono::milliseconds(1));
    EXPECT_FALSE(model->loadingFaceShown());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(model->loadingFaceShown());
    EXPECT_EQ(face.count(), 1);

    auth().startListening(ann.context());
    scheduler.runPending();
    ASSERT_EQ(model->screen(), Screen::signIn);
    AuthServiceTestAccess::enterLoading(auth());
    EXPECT_FALSE(model->loadingFaceShown()) << "a later wait flashed its face at once";
    scheduler.advanceSeconds(15);
    ASSERT_TRUE(model->loadingTimedOut());
    EXPECT_TRUE(model->loadingFaceShown());
    model->retry();
    EXPECT_TRUE(model->loadingFaceShown()) << "Retry showed nothing";
}

// The start of a returning user: the stored session settles within the moment, no face ever.
TEST_F(AuthGateViewModelTest, AStateSettledWithinTheMomentNeverShowsTheFace) {
    auto model = gate();
    QSignalSpy face(model.get(), &AuthGateViewModel::loadingFaceShownChanged);
    auth().startListening(ann.context());
    scheduler.runPending();
    ASSERT_EQ(model->screen(), Screen::signIn);
    scheduler.advanceSeconds(60);
    EXPECT_EQ(face.count(), 0);
}

TEST_F(AuthGateViewModelTest, AStateThatSettlesInTimeNeverFails) {
    auto model = gate();
    scheduler.advanceSeconds(10);
    auth().startListening(ann.context());
    scheduler.runPending();
    scheduler.advanceSeconds(60);
    EXPECT_FALSE(model->loadingTimedOut());
    EXPECT_EQ(model->screen(), Screen::signIn);
}

TEST_F(AuthGateViewModelTest, EveryReturnToLoadingWaitsAfresh) {
    auto model = gate();
    scheduler.advanceSeconds(15);
    ASSERT_TRUE(model->loadingTimedOut());
    auth().startListening(ann.context());
    scheduler.runPending();
    ASSERT_EQ(model->screen(), Screen::signIn);

    AuthServiceTestAccess::enterLoading(auth());
    EXPECT_EQ(model->screen(), Screen::loading);
    EXPECT_FALSE(model->loadingTimedOut()) << "the failure of an earlier wait showed at once";
    scheduler.advanceSeconds(15);
    EXPECT_TRUE(model->loadingTimedOut());
}

TEST_F(AuthGateViewModelTest, AnInvitationShowsOnlyOverTheSignedInContent) {
    auth().startListening(ann.context());
    scheduler.runPending();
    auto model = gate();
    QSignalSpy changes(model.get(), &AuthGateViewModel::invitationChanged);

    // A link opened while nobody is signed in waits for the sign-in.
    model->setPendingInvite(link("A"));
    EXPECT_EQ(model->invitation(), nullptr);
    const QString email = QStringLiteral("ann@example.com");
    run(ann.auth.createUser(email, QStringLiteral("password-1"), QStringLiteral("Ann")));
    run(auth().signIn(email, QStringLiteral("password-1")));
    scheduler.runPending();
    ASSERT_EQ(auth().authState(), AuthState::emailVerification);
    EXPECT_EQ(model->invitation(), nullptr) << "never over the verification screen";
    AuthServiceTestAccess::enterOnboarding(auth());
    EXPECT_EQ(model->invitation(), nullptr) << "never over onboarding";
    ASSERT_TRUE(run(auth().sendVerificationEmail()));
    followLastLink();
    run(auth().checkEmailVerified());
    ASSERT_EQ(auth().authState(), AuthState::authenticated);
    ASSERT_NE(model->invitation(), nullptr);
    EXPECT_EQ(model->invitation()->inviteId(), QStringLiteral("A"));
    EXPECT_EQ(changes.count(), 1);

    // The same link again keeps its screen; another link opens its own in its place.
    AcceptInvitationViewModel* open = model->invitation();
    model->setPendingInvite(link("A"));
    EXPECT_EQ(model->invitation(), open);
    model->setPendingInvite(link("B"));
    ASSERT_NE(model->invitation(), nullptr);
    EXPECT_EQ(model->invitation()->inviteId(), QStringLiteral("B"))
        << "the screen still showed the first invitation, whose Accept would join it";
    model->dismissInvitation();
    EXPECT_EQ(model->invitation(), nullptr);
    EXPECT_FALSE(model->pendingInvite());
}

// A link opened while the screen is accepting another waits for that screen to close, then
// shows: the acceptance is not cut off, and the new link is not lost.
TEST_F(AuthGateViewModelTest, ALinkOpenedDuringAnAcceptanceShowsAfterIt) {
    ann.signUp(QStringLiteral("ann@example.com"), QStringLiteral("password-1"),
               QStringLiteral("Ann"));
    auto model = gate();
    model->setPendingInvite(link("A"));
    AcceptInvitationViewModel* first = model->invitation();
    ASSERT_NE(first, nullptr);
    documents.readDelay = seconds(1);
    auto accepting = start(first->accept({}));
    ASSERT_EQ(first->state().kind, AcceptInvitationViewModel::InviteState::Kind::accepting);

    model->setPendingInvite(link("B"));
    EXPECT_EQ(model->invitation(), first) << "the running acceptance lost its screen";
    scheduler.advanceSeconds(5);
    ASSERT_TRUE(accepting->finished);
    model->dismissInvitation();
    ASSERT_NE(model->invitation(), nullptr) << "the second link was dropped with the first";
    EXPECT_EQ(model->invitation()->inviteId(), QStringLiteral("B"));
    model->dismissInvitation();
    EXPECT_EQ(model->invitation(), nullptr);
    EXPECT_FALSE(model->pendingInvite());
}

TEST_F(AuthGateViewModelTest, SigningOutDropsThePendingInvitation) {
    ann.signUp(QStringLiteral("ann@example.com"), QStringLiteral("password-1"),
               QStringLiteral("Ann"));
    auto model = gate();
    model->setPendingInvite(link("A"));
    ASSERT_NE(model->invitation(), nullptr);
    auth().signOut();
    EXPECT_EQ(model->invitation(), nullptr);
    EXPECT_FALSE(model->pendingInvite()) << "the next person to sign in would see Ann's link";

    run(auth().signIn(QStringLiteral("ann@example.com"), QStringLiteral("password-1")));
    scheduler.runPending();
    ASSERT_EQ(auth().authState(), AuthState::authenticated);
    EXPECT_EQ(model->invitation(), nullptr);
}

} // namespace
