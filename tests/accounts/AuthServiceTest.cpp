#include "AccountsFixture.h"
#include "DelayingKeychain.h"

#include "accounts/AuthProfileManager.h"
#include "accounts/ModelUserProfileStore.h"
#include "accounts/UserProfileStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

enum class Event {
    listen,         // the root view starts the listener; its first call arrives
    googleSignIn,   // the Google button, through the local identity
    passwordSignIn, // an e-mail account with an unverified address signs in
    verifyAddress,  // the verification link is followed and the screen checks again
    signOut,
    slowLink, // from now on each profile step takes 5 s
    settle,   // 5 s pass
};

struct Expectation {
    AuthState state;
    bool hasUser;
    bool hasProfile;
    bool isNewAccount;
};

struct Row {
    const char* name;
    QList<Event> events;
    Expectation expected;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// One accounts stack over private store files.
class StackFixture {
protected:
    QTemporaryDir dir;
    VirtualScheduler scheduler;
    LogCapture log;
    InMemoryKeychain keychain;
    UserDefaults defaults;
    AccountsStack stack{dir.path(), scheduler, keychain, defaults};
    AuthService& service = stack.service;
};

class AuthServiceTest : public ::testing::TestWithParam<Row>, protected StackFixture {
protected:
    void apply(Event event) {
        switch (event) {
        case Event::listen:
            service.startListening(stack.models.mainContext());
            break;
        case Event::googleSignIn:
            stack.signInWithGoogle();
            break;
        case Event::passwordSignIn:
            stack.auth.createUser(QStringLiteral("pat@example.com"), QStringLiteral("pw"));
            run(service.signIn(QStringLiteral("pat@example.com"), QStringLiteral("pw")));
            break;
        case Event::verifyAddress: {
            run(service.currentUser()->sendEmailVerification());
            const QString code = outboxCode();
            stack.auth.applyActionCode(code);
            ModelUserProfileStore profiles(stack.models.mainContext());
            service.applyProfileResult(run(service.profileManager().checkEmailVerified(profiles)));
            break;
        }
        case Event::signOut:
            service.signOut();
            break;
        case Event::slowLink:
            stack.slowAuth.delay = seconds(5);
            break;
        case Event::settle:
            scheduler.advanceSeconds(5);
            break;
        }
        scheduler.runPending();
    }

    QString outboxCode() {
        QDir outbox(dir.filePath(QStringLiteral("outbox")));
        const auto files = outbox.entryList(QDir::Files, QDir::Name);
        QFile file(outbox.filePath(files.constLast()));
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(file.readAll());
        return text.section(QStringLiteral("oobCode="), 1).trimmed();
    }
};

TEST_P(AuthServiceTest, EventSequence) {
    const Row& row = GetParam();
    for (Event event : row.events) {
        apply(event);
    }
    EXPECT_EQ(authStateName(service.authState()), authStateName(row.expected.state));
    EXPECT_EQ(service.currentUser() != nullptr, row.expected.hasUser);
    EXPECT_EQ(service.userProfile() != nullptr, row.expected.hasProfile);
    EXPECT_EQ(service.isNewAccount(), row.expected.isNewAccount);
    if (service.authState() == AuthState::authenticated) {
        EXPECT_TRUE(service.currentUser() && service.userProfile()) << "authenticated needs both";
    }
}

using E = Event;
using S = AuthState;
INSTANTIATE_TEST_SUITE_P(
    Table, AuthServiceTest,
    ::testing::Values(Row{"NoSession", {E::listen}, {S::unauthenticated, false, false, false}},
                      Row{"FirstGoogleSignInCreatesTheProfile",
                          {E::listen, E::googleSignIn},
                          {S::authenticated, true, true, true}},
                      Row{"SecondSignInFindsTheProfile",
                          {E::listen, E::googleSignIn, E::signOut, E::googleSignIn},
                          {S::authenticated, true, true, false}},
                      Row{"UnverifiedAddressWaitsAtTheGate",
                          {E::listen, E::passwordSignIn},
                          {S::emailVerification, true, false, false}},
                      Row{"VerifiedAddressPassesTheGate",
                          {E::listen, E::passwordSignIn, E::verifyAddress},
                          {S::authenticated, true, true, true}},
                      Row{"SignOut",
                          {E::listen, E::googleSignIn, E::signOut},
                          {S::unauthenticated, false, false, true}},
                      Row{"ALateProfileStepAfterSignOutChangesNothing",
                          {E::listen, E::slowLink, E::googleSignIn, E::signOut, E::settle},
                          {S::unauthenticated, false, false, false}},
                      Row{"ASlowProfileStepStillCompletes",
                          {E::listen, E::slowLink, E::googleSignIn, E::settle},
                          {S::authenticated, true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

class AuthServiceDetailTest : public ::testing::Test, protected StackFixture {};

TEST_F(AuthServiceDetailTest, ListeningTwiceRegistersOnceAndTheFirstCallLeavesNoError) {
    service.startListening(stack.models.mainContext());
    service.startListening(stack.models.mainContext());
    scheduler.runPending();
    EXPECT_EQ(log.count(QStringLiteral("Starting auth state listener")), 1);
    EXPECT_EQ(log.count(QStringLiteral(
                  "Auth state listener already active — skipping duplicate registration")),
              1);
    EXPECT_EQ(service.authState(), AuthState::unauthenticated);
    EXPECT_FALSE(service.errorMessage().has_value());
}

class FailingProfiles final : public UserProfileStore {
public:
    std::vector<std::shared_ptr<UserProfile>> profilesForUid(const QString&) override {
        throw Error(QStringLiteral("store"), 1, QStringLiteral("disk I/O error"));
    }
    std::shared_ptr<UserProfile> insertProfile(const QString&, const QString&,
                                               const QString&) override {
        return nullptr;
    }
    void save() override {}
};

TEST_F(AuthServiceDetailTest, AFailedProfileStepLeavesTheUserAtTheServiceWithAMessage) {
    service.startListening(std::make_shared<FailingProfiles>());
    scheduler.runPending();
    stack.signInWithGoogle();
    scheduler.runPending();
    EXPECT_EQ(service.authState(), AuthState::unauthenticated);
    EXPECT_NE(service.currentUser(), nullptr);
    EXPECT_EQ(service.errorMessage(), AuthProfileManager::kProfileFailureMessage);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to load/create user profile")));
    EXPECT_EQ(stack.documents.readDocument(QStringLiteral("users/") + service.currentUser()->uid())
                  .exists,
              false)
        << "no metadata write without a profile";
}

// The save that should store a new profile fails because of another unsaved change in the store.
// The next sign-in must create the profile again, not find the one that was never stored.
TEST_F(AuthServiceDetailTest, AProfileWhoseSaveFailedIsCreatedAgainAtTheNextSignIn) {
    ModelContext& context = stack.models.mainContext();
    context.insert(UserProfile::create(QStringLiteral("uid-x"), {}, QStringLiteral("X"), {}, {}));
    auto other = context.insert(
        UserProfile::create(QStringLiteral("uid-y"), {}, QStringLiteral("Y"), {}, {}));
    context.save();
    other->setFirebaseUID(QStringLiteral("uid-x")); // can never be saved

    service.startListening(context);
    scheduler.runPending();
    stack.signInWithGoogle();
    scheduler.runPending();
    ASSERT_EQ(service.authState(), AuthState::unauthenticated);
    EXPECT_EQ(service.errorMessage(), AuthProfileManager::kProfileFailureMessage);

    service.signOut();
    scheduler.runPending();
    stack.signInWithGoogle();
    scheduler.runPending();
    EXPECT_EQ(service.authState(), AuthState::authenticated);
    EXPECT_TRUE(service.isNewAccount()) << "the unsaved profile passed for an existing one";
    ModelContext stored(stack.models);
    EXPECT_EQ(stored
                  .fetch<UserProfile>(FetchDescriptor().where(Predicate::equal(
                      QStringLiteral("firebaseUID"), service.currentUser()->uid())))
                  .size(),
              1u);
}

// The state the shell and the screens observe: each property notifies once per real change and
// not at all for a write of the value it holds, and a binding follows it.
TEST_F(AuthServiceDetailTest, ObservableStateNotifiesRealChangesOnce) {
    QSignalSpy state(&service, &AuthService::authStateChanged);
    QSignalSpy user(&service, &AuthService::currentUserChanged);
    QSignalSpy profile(&service, &AuthService::userProfileChanged);
    QSignalSpy error(&service, &AuthService::errorMessageChanged);
    QSignalSpy isNew(&service, &AuthService::isNewAccountChanged);
    const auto counts = [&] {
        return QList<qsizetype>{state.count(), user.count(), profile.count(), error.count(),
                                isNew.count()};
    };
    QProperty<AuthState> shownState;
    shownState.setBinding(service.bindableAuthState().makeBinding());
    QProperty<bool> signedIn([&] { return service.bindableCurrentUser().value() != nullptr; });
    QProperty<bool> hasProfile([&] { return service.bindableUserProfile().value() != nullptr; });

    service.startListening(stack.models.mainContext());
    scheduler.runPending();
    ASSERT_EQ(counts(), (QList<qsizetype>{1, 0, 0, 0, 0})) << "loading to unauthenticated";
    EXPECT_EQ(state.takeFirst().at(0).value<AuthState>(), AuthState::unauthenticated);
    EXPECT_EQ(shownState.value(), AuthState::unauthenticated);

    service.signOut(); // every value it writes is already held
    scheduler.runPending();
    EXPECT_EQ(counts(), (QList<qsizetype>{0, 0, 0, 0, 0}));

    stack.signInWithGoogle();
    scheduler.runPending();
    EXPECT_EQ(counts(), (QList<qsizetype>{1, 1, 1, 0, 1}))
        << "the listener's report of the user the sign-in took changes nothing";
    EXPECT_EQ(shownState.value(), AuthState::authenticated);
    EXPECT_TRUE(signedIn.value());
    EXPECT_TRUE(hasProfile.value());

    service.signOut();
    scheduler.runPending();
    EXPECT_EQ(counts(), (QList<qsizetype>{2, 2, 2, 0, 1}));
    EXPECT_EQ(shownState.value(), AuthState::unauthenticated);
    EXPECT_FALSE(signedIn.value());
    EXPECT_FALSE(hasProfile.value());
}

TEST_F(AuthServiceDetailTest, StateCannotBeWrittenThroughItsBindables) {
    EXPECT_TRUE(service.bindableAuthState().isReadOnly());
    EXPECT_TRUE(service.bindableCurrentUser().isReadOnly());
    EXPECT_TRUE(service.bindableUserProfile().isReadOnly());
    EXPECT_TRUE(service.bindableErrorMessage().isReadOnly());
    EXPECT_TRUE(service.bindableIsNewAccount().isReadOnly());
}

TEST_F(AuthServiceDetailTest, ProvidersOfTheUser) {
    EXPECT_TRUE(service.linkedProviders().isEmpty());
    EXPECT_EQ(service.currentProvider(), AuthProvider::email);
    stack.signInWithGoogle();
    EXPECT_EQ(service.currentProvider(), AuthProvider::google);
    EXPECT_FALSE(service.hasPasswordProvider());
    stack.auth.setPassword(service.currentUser()->uid(), QStringLiteral("pw"));
    EXPECT_TRUE(service.hasPasswordProvider());
    EXPECT_EQ(service.currentProvider(), AuthProvider::google);
}

TEST_F(AuthServiceDetailTest, AStoredAppleIdOfAGoogleUserIsLeftAlone) {
    defaults.setValue(AuthService::kAppleUserIdKey, QStringLiteral("apple-1"));
    stack.signInWithGoogle();
    service.verifyStoredAppleCredential();
    EXPECT_NE(service.currentUser(), nullptr);
    EXPECT_TRUE(defaults.contains(AuthService::kAppleUserIdKey));
    EXPECT_FALSE(log.contains(QStringLiteral("Apple credential")));
}

// An account that signed in with Apple on another platform; Linux can only re-check it.
class AppleUser final : public AuthUser {
public:
    QString uid() const override { return QStringLiteral("apple-account"); }
    std::optional<QString> email() const override { return std::nullopt; }
    std::optional<QString> displayName() const override { return std::nullopt; }
    bool isEmailVerified() const override { return true; }
    QList<AuthProviderInfo> providerData() const override {
        return {{QStringLiteral("google.com"), {}, {}}, {QStringLiteral("apple.com"), {}, {}}};
    }
    Task<IdTokenResult> getIdTokenResult(bool) override { co_return IdTokenResult{}; }
    Task<void> reload() override { co_return; }
    Task<void> sendEmailVerification() override { co_return; }
};

Task<AppleAuthProvider::QueryAnswer> appleSays(AppleAuthProvider::AppleCredentialStatus status) {
    co_return AppleAuthProvider::QueryAnswer{status, {}};
}

TEST(AuthServiceAppleTest, OnlyARevokedOrMissingCredentialSignsTheAppleUserOut) {
    using Status = AppleAuthProvider::AppleCredentialStatus;
    struct Case {
        Status status;
        bool signedOut;
    };
    for (const Case& c : {Case{Status::revoked, true}, Case{Status::notFound, true},
                          Case{Status::transferred, false}, Case{Status::unknown, false},
                          Case{Status::authorized, false}}) {
        QTemporaryDir dir;
        VirtualScheduler scheduler;
        LogCapture log;
        UserDefaults defaults;
        InMemoryKeychain keychain;
        LocalAuthClient auth({dir.filePath(QStringLiteral("a.sqlite")), dir.path(), {}, 1000},
                             scheduler, scheduler);
        LocalDocumentDatabase documents(QString(), scheduler, scheduler);
        FirestoreService firestore(documents);
        LocalGoogleSignInClient google({});
        AuthService service({&auth,
                             &google,
                             &keychain,
                             nullptr,
                             &firestore,
                             nullptr,
                             &defaults,
                             [&](QString) { return appleSays(c.status); },
                             {}});
        AuthServiceTestAccess::adoptUser(service, std::make_shared<AppleUser>());
        EXPECT_EQ(service.currentProvider(), AuthProvider::apple);
        defaults.setValue(AuthService::kAppleUserIdKey, QStringLiteral("001234.abcd"));
        service.verifyStoredAppleCredential();
        scheduler.runPending();
        EXPECT_EQ(service.currentUser() == nullptr, c.signedOut) << int(c.status);
        EXPECT_EQ(defaults.contains(AuthService::kAppleUserIdKey), !c.signedOut);
        EXPECT_EQ(log.contains(QStringLiteral("Auto-signed out after Apple credential revocation")),
                  c.signedOut);
    }
}

TEST_F(AuthServiceDetailTest, OnboardingCompletesOnlyFromOnboardingWithAVerifiedUserAndProfile) {
    service.startListening(stack.models.mainContext());
    scheduler.runPending();
    stack.signInWithGoogle();
    scheduler.runPending();
    ASSERT_EQ(service.authState(), AuthState::authenticated);
    service.completeOnboarding();
    EXPECT_FALSE(log.contains(QStringLiteral("Onboarding completed")));
    AuthServiceTestAccess::enterOnboarding(service);
    service.completeOnboarding();
    EXPECT_EQ(service.authState(), AuthState::authenticated);
    EXPECT_TRUE(log.contains(QStringLiteral("Onboarding completed {userId=")));
}

TEST_F(AuthServiceDetailTest, VerificationMail) {
    stack.auth.createUser(QStringLiteral("pat@example.com"), QStringLiteral("pw"));
    run(service.signIn(QStringLiteral("pat@example.com"), QStringLiteral("pw")));
    EXPECT_TRUE(run(service.sendVerificationEmail()));
    EXPECT_TRUE(log.contains(QStringLiteral("Verification email sent")));
    service.signOut();
    EXPECT_FALSE(run(service.sendVerificationEmail()));
    auto resend = start(service.resendVerificationEmail());
    ASSERT_TRUE(resend->errorAs<AuthError>());
    EXPECT_EQ(resend->errorAs<AuthError>()->kind(), AuthError::noCurrentUser);
}

TEST_F(AuthServiceDetailTest, KeyBackupNeedsAUserAndThisSessionsPassword) {
    run(service.createInitialKeyBackup(QStringLiteral("org"), 1));
    EXPECT_TRUE(
        log.contains(QStringLiteral("No current user — skipping initial key backup {orgId=org}")));
    stack.signInWithGoogle();
    run(service.createInitialKeyBackup(QStringLiteral("org"), 1));
    EXPECT_TRUE(
        log.contains(QStringLiteral("No session password cached — skipping initial key backup")));
    EXPECT_TRUE(stack.keyBackup.passwords.isEmpty());
}

TEST_F(AuthServiceDetailTest, ASessionTheServiceEndsTakesItsPasswordWithIt) {
    service.startListening(stack.models.mainContext());
    scheduler.runPending();
    stack.auth.createUser(QStringLiteral("pat@example.com"), QStringLiteral("pats secret"));
    run(service.signIn(QStringLiteral("pat@example.com"), QStringLiteral("pats secret")));
    scheduler.runPending();
    ASSERT_TRUE(service.hasSessionPassword());
    // The account is removed at the service, not through this app's sign-out.
    stack.auth.deleteUser(service.currentUser()->uid());
    scheduler.runPending();
    EXPECT_EQ(service.authState(), AuthState::unauthenticated);
    EXPECT_FALSE(service.hasSessionPassword());
    stack.signInWithGoogle();
    scheduler.runPending();
    ASSERT_EQ(service.authState(), AuthState::authenticated);
    run(service.createInitialKeyBackup(QStringLiteral("org"), 1));
    EXPECT_TRUE(stack.keyBackup.passwords.isEmpty()) << "another user's password sealed the key";
}

TEST_F(AuthServiceDetailTest, AServiceGoneDuringAProfileStepIsNeitherCalledNorTouched) {
    AuthService::Dependencies deps{&stack.slowAuth,  &stack.google,    &keychain, nullptr,
                                   &stack.firestore, &stack.keyBackup, &defaults};
    auto other = std::make_unique<AuthService>(deps);
    int calls = 0;
    QObject::connect(other.get(), &AuthService::currentUserChanged, [&] { ++calls; });
    other->startListening(stack.models.mainContext());
    other->providerManager().google().configureKeychainHelper();
    scheduler.runPending();
    stack.slowAuth.delay = seconds(5);
    run(stack.auth.signIn(AuthCredential::google(kGail.toIdToken(), {})));
    scheduler.runPending(); // the profile step now waits on the slow link
    ASSERT_EQ(calls, 1);
    other.reset();
    EXPECT_EQ(stack.google.tokenStore(), nullptr) << "the client kept a store over a gone helper";
    scheduler.advanceSeconds(5);
    stack.auth.signOut();
    scheduler.runPending();
    EXPECT_EQ(stack.profileCount(), 1) << "the step finished for the store it was given";
    run(stack.service.providerManager().google().signOut());
}

TEST_F(AuthServiceDetailTest, APasswordSignInOutlivingTheServiceLeavesItAlone) {
    AuthService::Dependencies deps{&stack.slowAuth,  &stack.google,    &keychain, nullptr,
                                   &stack.firestore, &stack.keyBackup, &defaults};
    auto other = std::make_unique<AuthService>(deps);
    stack.auth.createUser(QStringLiteral("pat@example.com"), QStringLiteral("pw"));
    stack.slowAuth.delay = seconds(5);
    auto pending = start(other->signIn(QStringLiteral("pat@example.com"), QStringLiteral("pw")));
    other.reset();
    scheduler.advanceSeconds(5);
    EXPECT_TRUE(pending->finished);
    EXPECT_NE(stack.auth.currentUser(), nullptr) << "the service's own sign-in still happened";
}

TEST_F(AuthServiceDetailTest, ASignOutRemovalOutlivingTheServiceStillRemovesTheSession) {
    DelayingKeychain slowKeychain(scheduler);
    slowKeychain.delays[DelayingKeychain::Op::Remove] = seconds(5);
    AuthService::Dependencies deps{&stack.slowAuth,  &stack.google,    &slowKeychain, nullptr,
                                   &stack.firestore, &stack.keyBackup, &defaults};
    auto other = std::make_unique<AuthService>(deps);
    run(other->signInWithGoogle());
    const QString item = GoogleKeychainTokenStore::kItemName;
    ASSERT_TRUE(slowKeychain.inner.item(item, GoogleKeychainHelper::kAccountName));

    other->signOut(); // the keychain removal now waits on the slow keychain
    other.reset();
    scheduler.advanceSeconds(5);
    scheduler.runUntilIdle();
    EXPECT_FALSE(slowKeychain.inner.item(item, GoogleKeychainHelper::kAccountName))
        << "the session outlived the sign-out";
    EXPECT_TRUE(log.contains(QStringLiteral("[Google] Session removed at sign-out")));
}

} // namespace
