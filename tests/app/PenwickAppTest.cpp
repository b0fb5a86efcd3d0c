#include "app/ShellFakes.h"

#include "organizations/InviteService.h"

using namespace penwick;
using namespace penwick::test;

namespace {

const QStringList kFirstAppearance = {
    "telemetry.start", "telemetry.connect", "track:App Launched", "snippets.configure",
    "ai.remoteConfig", "workspace.connect", "account.listen",     "audit.load"};

const QStringList kSignInGoogleNewNow = {
    "crashUser:u1",
    "identify:u1",
    "track:Account Created",
    "track:Session Started",
    "propertiesOnce",
    "properties:app_version,category_count,device_type,dictation_activation_key,display_name,"
    "email,helperwick_enabled,macos_version,template_count",
    "sync.user:u1",
    "helper.hotkeys",
    "snippets.start"};

const QStringList kSignInLater = {"workspace.restore",
                                  "account.restoreGoogle",
                                  "properties:has_organization",
                                  "templateIndexer.stop",
                                  "templateIndexer.configure:personal",
                                  "templateIndexer.start",
                                  "styleIndexer.stop",
                                  "styleIndexer.configure:personal",
                                  "styleIndexer.start"};

const QStringList kSignOut = {
    "helper.stop",          "dictation.stop",       "snippets.stop",        "track:Session Ended",
    "analytics.reset",      "crashUser:",           "templateIndexer.stop", "styleIndexer.stop",
    "workspace.cleanUp:u1", "workspace.cleanUpDone"};

TEST_F(PenwickAppTest, EventSequencesCallTheServicesInOrder) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList expected;
        std::function<void(PenwickAppTest&)> setUp = {};
    };
    const std::vector<Case> cases = {
        {"first appearance, the Apple check two seconds later",
         {Appear{}, Advance{1.9}, Appear{}, Advance{0.2}},
         kFirstAppearance + QStringList{"account.apple"}},
        {"the network monitor starts with the first frame after the first appearance, once",
         {FirstFrame{}, Appear{}, FirstFrame{}, Appear{}, FirstFrame{}},
         kFirstAppearance + QStringList{"network.start"}},
        {"a sign-in settled before the first frame keeps its order; the frame adds the monitor",
         {Appear{}, ChangeState{AuthState::authenticated}, FirstFrame{}, Advance{0}},
         kFirstAppearance + kSignInGoogleNewNow + QStringList{"network.start"} + kSignInLater},
        {"each activation after the first appearance verifies a stored Apple sign-in again",
         {BecomeActive{}, Advance{0}, Appear{}, BecomeActive{}, Advance{0}, BecomeActive{},
          Advance{0}},
         kFirstAppearance + QStringList{"account.apple", "account.apple"}},
        {"a Google sign-in of a new account; later work runs on the next turns",
         {ChangeState{AuthState::loading}, ChangeState{AuthState::authenticated}},
         kSignInGoogleNewNow},
        {"the same, run to the end",
         {ChangeState{AuthState::authenticated}, Advance{0}},
         kSignInGoogleNewNow + kSignInLater},
        {"sign-out right after sign-in drops the sign-in's later work",
         {ChangeState{AuthState::authenticated}, ChangeState{AuthState::unauthenticated},
          Advance{0}},
         kSignInGoogleNewNow + kSignOut},
        {"intermediate states change nothing",
         {ChangeState{AuthState::emailVerification}, ChangeState{AuthState::onboarding},
          ChangeState{AuthState::loading}},
         {}},
        {"key dictation on: started at sign-in, after the hotkeys",
         {ChangeState{AuthState::authenticated}},
         QStringList(kSignInGoogleNewNow.mid(0, 7)) +
             QStringList{"helper.hotkeys", "dictation.start", "snippets.start"},
         [](PenwickAppTest& t) {
             t.defaults.setValue(QStringLiteral("capsLockDictationEnabled"), true);
         }},
        {"crash reporting off: sign-in leaves the crash user, sign-out still clears it",
         {ChangeState{AuthState::authenticated}, ChangeState{AuthState::unauthenticated}},
         QStringList(kSignInGoogleNewNow.mid(1)) + kSignOut,
         [](PenwickAppTest& t) {
             t.defaults.setValue(QStringLiteral("crashReportingEnabled"), false);
         }},
        {"snippet expansion already running is not started again",
         {ChangeState{AuthState::authenticated}},
         QStringList(kSignInGoogleNewNow.mid(0, 8)),
         [](PenwickAppTest& t) { t.snippets.running = true; }},
        {"snippet expansion switched off is not started",
         {ChangeState{AuthState::authenticated}},
         QStringList(kSignInGoogleNewNow.mid(0, 8)),
         [](PenwickAppTest& t) {
             t.defaults.setValue(QStringLiteral("snippetExpansionEnabled"), false);
         }},
        {"accessibility granted while signed out starts nothing", {GrantAccessibility{true}}, {}},
        {"accessibility granted while signed in starts only what is on and stopped",
         {ChangeState{AuthState::authenticated}, Advance{0}, GrantAccessibility{false},
          SetPreference{"capsLockDictationEnabled", true}, GrantAccessibility{true}},
         QStringList(kSignInGoogleNewNow.mid(0, 8)) + kSignInLater + QStringList{"dictation.start"},
         [](PenwickAppTest& t) { t.snippets.running = true; }},
        {"a change of workspace organization re-points the indexers",
         {ChangeOrg{QStringLiteral("org-1")}, ChangeOrg{QStringLiteral("org-1")}},
         {"templateIndexer.stop", "templateIndexer.configure:org-1", "templateIndexer.start",
          "styleIndexer.stop", "styleIndexer.configure:org-1", "styleIndexer.start",
          "snippets.configure", "templateIndexer.stop", "templateIndexer.configure:org-1",
          "templateIndexer.start", "styleIndexer.stop", "styleIndexer.configure:org-1",
          "styleIndexer.start", "snippets.configure"}},
        {"quit stops the services in order, saves the library, flushes analytics",
         {ChangeState{AuthState::authenticated}, Advance{0}, Quit{}},
         kSignInGoogleNewNow + kSignInLater +
             QStringList{"helper.stop", "templateIndexer.stop", "styleIndexer.stop",
                         "snippets.stop", "dictation.stop", "library.save", "analytics.flush"}},
        {"a quit during the sign-out clean-up waits for it before saving",
         {ChangeState{AuthState::authenticated}, ChangeState{AuthState::unauthenticated}, Quit{},
          Advance{1}, Advance{1}},
         kSignInGoogleNewNow + QStringList(kSignOut.mid(0, 9)) +
             QStringList{"helper.stop", "templateIndexer.stop", "styleIndexer.stop",
                         "snippets.stop", "dictation.stop", "workspace.cleanUpDone", "library.save",
                         "analytics.flush"},
         [](PenwickAppTest& t) { t.workspace.cleanUpSeconds = 2; }},
        {"a state change after the quit began changes nothing",
         {Quit{}, ChangeState{AuthState::authenticated}},
         {"helper.stop", "templateIndexer.stop", "styleIndexer.stop", "snippets.stop",
          "dictation.stop", "library.save", "analytics.flush"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.calls.clear();
        for (const QString& key : defaults.keys()) {
            defaults.remove(key);
        }
        snippets.running = dictation.running = false;
        workspace.cleanUpSeconds = 0;
        workspace.orgId.reset();
        account.state = AuthState::loading;
        account.user = googleUser(true);
        if (c.setUp) {
            c.setUp(*this);
        }
        makeApp();
        run(c.steps);
        EXPECT_EQ(journal.calls.join(QStringLiteral(" | ")).toStdString(),
                  c.expected.join(QStringLiteral(" | ")).toStdString());
        app.reset();
        scheduler.runUntilIdle();
    }
}

TEST_F(PenwickAppTest, UnderTheTestHarnessNothingStartsAndObserversStayQuiet) {
    makeApp(/*underHarness=*/true);
    run({Appear{}, FirstFrame{}, ChangeState{AuthState::authenticated},
         ChangeOrg{QStringLiteral("o")}, Advance{5}});
    EXPECT_TRUE(journal.calls.isEmpty()) << journal.calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(app->hasAppeared());
    EXPECT_FALSE(log.contains(QStringLiteral("App launched")));
}

TEST_F(PenwickAppTest, SignInSendsTheSessionAndUserPropertiesOfTheAccount) {
    account.user = emailUser();
    makeApp();
    run({ChangeState{AuthState::authenticated}, Advance{0}});
    EXPECT_FALSE(journal.calls.contains(QStringLiteral("track:Account Created")));
    EXPECT_FALSE(journal.calls.contains(QStringLiteral("account.restoreGoogle")));
    ASSERT_FALSE(telemetry.events.empty());
    const QVariantMap session = *telemetry.events.front().properties();
    EXPECT_EQ(session.value(QStringLiteral("auth_provider")), QStringLiteral("password"));
    EXPECT_EQ(session.value(QStringLiteral("is_returning_user")), true);
    EXPECT_EQ(telemetry.propertiesOnce.value(QStringLiteral("signup_date")),
              QStringLiteral("2026-01-05T09:30:00Z"));
    const QVariantMap& props = telemetry.properties.front();
    EXPECT_EQ(props.value(QStringLiteral("template_count")).toLongLong(), 7);
    EXPECT_EQ(props.value(QStringLiteral("category_count")).toLongLong(), 3);
    EXPECT_EQ(props.value(QStringLiteral("display_name")), QString());
    EXPECT_EQ(props.value(QStringLiteral("dictation_activation_key")).toString().toStdString(),
              "fnKey");
    EXPECT_EQ(props.value(QStringLiteral("helperwick_enabled")), true);
    EXPECT_TRUE(log.contains(QStringLiteral("Auth settled — configuring workspace & sync "
                                            "{isGoogleProvider=false, provider=password, "
                                            "userId=u2}")));

    // No profile: the sign-up date is the sign-in's own time.
    account.user->profileCreatedAt.reset();
    run({ChangeState{AuthState::unauthenticated}, ChangeState{AuthState::authenticated}});
    EXPECT_EQ(telemetry.propertiesOnce.value(QStringLiteral("signup_date")),
              scheduler.currentDateTime().toUTC().toString(Qt::ISODate));
}

TEST_F(PenwickAppTest, SignOutRemovesThePerUserPreferences) {
    for (const char* key :
         {"helperWickRecentTranslateLanguages", "helperWickPinnedTranslateLanguages",
          "voiceTranscribeSelectedStyleID", "styleStableIdBackfillRanV1"}) {
        defaults.setValue(QString::fromLatin1(key), QStringLiteral("x"));
    }
    defaults.setValue(QStringLiteral("snippetExpansionEnabled"), true);
    makeApp();
    run({ChangeState{AuthState::authenticated}, ChangeState{AuthState::unauthenticated}});
    EXPECT_EQ(defaults.keys(), QStringList{QStringLiteral("snippetExpansionEnabled")});
}

TEST_F(PenwickAppTest, OpenedUrlsAreRoutedAndLoggedWithoutQueryOrFragment) {
    makeApp();
    run({});
    int changes = 0;
    QObject::connect(app.get(), &PenwickApp::pendingInviteChanged, [&] { ++changes; });
    app->handleOpenURL(QUrl(QStringLiteral("penwick://invite?org=o1&id=i1&token=s3cret#frag")));
    ASSERT_NE(app->pendingInvite(), nullptr);
    EXPECT_EQ(app->pendingInvite()->orgId, QStringLiteral("o1"));
    EXPECT_EQ(app->pendingInvite()->token, QStringLiteral("s3cret"));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(journal.calls.contains(QStringLiteral("account.googleUrl")));
    EXPECT_EQ(log.lines(QStringLiteral("auth")),
              QStringList{QStringLiteral("Received URL {url=penwick://invite}")});

    log.clear();
    app->handleOpenURL(
        QUrl(QStringLiteral("penwick://user:pw@elsewhere:99/path?token=s3cret#frag")));
    EXPECT_EQ(
        log.lines(QStringLiteral("auth")),
        (QStringList{QStringLiteral("Received URL {url=penwick://elsewhere/path}"),
                     QStringLiteral("Unrecognized URL scheme {url=penwick://elsewhere/path}")}));
    for (const LogEntry& entry : log.entries()) {
        EXPECT_FALSE(entry.message.contains(QStringLiteral("s3cret")));
        EXPECT_FALSE(entry.message.contains(QStringLiteral("pw")));
    }
    app->clearPendingInvite();
    EXPECT_EQ(app->pendingInvite(), nullptr);
    EXPECT_EQ(changes, 2);

    // An invitation link that cannot be used goes to the invitation sheet with its reason.
    app->handleOpenURL(QUrl(QStringLiteral("penwick://invite?org=o1")));
    ASSERT_NE(app->pendingInvite(), nullptr);
    EXPECT_EQ(app->pendingInvite()->problem, QStringLiteral("This invitation link is incomplete."));
    EXPECT_TRUE(app->pendingInvite()->orgId.isEmpty());
    EXPECT_EQ(changes, 3);
}

TEST_F(PenwickAppTest, FirstAppearanceLogsTheLaunchAndSendsOneLaunchEvent) {
    makeApp();
    run({Appear{}, Appear{}});
    EXPECT_EQ(log.count(QStringLiteral("App launched")), 1);
    ASSERT_EQ(telemetry.events.size(), 1u);
    const QVariantMap launched = *telemetry.events.front().properties();
    EXPECT_EQ(launched.value(QStringLiteral("distribution_channel")), QStringLiteral("source"));
    EXPECT_FALSE(launched.value(QStringLiteral("app_version")).toString().isEmpty());
    EXPECT_FALSE(launched.value(QStringLiteral("macos_version")).toString().isEmpty());
}

} // namespace
