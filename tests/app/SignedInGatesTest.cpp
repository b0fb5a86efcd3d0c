#include "app/ShellFakes.h"

#include "settings/SettingsServiceControls.h"

using namespace penwick;
using namespace penwick::test;

namespace {

// The settings switches reach the services only while someone is signed in: switching snippet
// expansion or key dictation on while signed out must not start them (they start at sign-in).
TEST_F(PenwickAppTest, SettingsSwitchesStartTheServicesOnlyWhileSignedIn) {
    makeApp();
    const auto snippetControl = app->snippetControlForSettings();
    const auto dictationControl = app->keyDictationControlForSettings();
    snippetControl->start();
    dictationControl->start();
    EXPECT_TRUE(journal.calls.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("start deferred to sign-in")));

    account.user = emailUser();
    run({ChangeState{AuthState::authenticated}});
    journal.calls.clear();
    snippets.running = false;
    snippetControl->start();
    dictationControl->start();
    snippetControl->pause();
    dictationControl->stop();
    EXPECT_EQ(journal.calls, (QStringList{"snippets.start", "dictation.start", "snippets.pause",
                                          "dictation.stop"}));

    // A new activation key reaches a running dictation service at once; a stopped one reads
    // it when it starts.
    journal.calls.clear();
    dictation.running = true;
    dictationControl->updateActivationKey(PWDictationActivationKey::capsLock);
    EXPECT_EQ(journal.calls, (QStringList{"dictation.stop", "dictation.start"}));
    journal.calls.clear();
    dictation.running = false;
    dictationControl->updateActivationKey(PWDictationActivationKey::fnKey);
    EXPECT_TRUE(journal.calls.isEmpty());

    // Switched off and on again while the service runs: the start ends the pause.
    journal.calls.clear();
    snippets.running = true;
    snippetControl->pause();
    snippetControl->start();
    EXPECT_EQ(journal.calls, (QStringList{"snippets.pause", "snippets.start"}));

    run({ChangeState{AuthState::unauthenticated}});
    journal.calls.clear();
    snippetControl->start();
    EXPECT_TRUE(journal.calls.isEmpty()) << "signed out again";
}

} // namespace
