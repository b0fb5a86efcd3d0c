// The tray hints on the virtual scheduler (which is also the wall clock): when a card comes, in
// which order, and what each way of closing it remembers.
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/HelperWickCoordinator.h"
#include "helper/HelperWickHintController.h"
#include "settings/RecordingAnalytics.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace std::chrono_literals;
using Hint = HintPresenter::Hint;

namespace {

class FakePresenter final : public HintPresenter {
public:
    std::optional<Hint> shown;
    bool voiceOn = false;
    Actions actions;
    int closes = 0;
    void showHint(Hint hint, bool voice, const Actions& a) override {
        shown = hint;
        voiceOn = voice;
        actions = a;
    }
    void closeHint() override {
        shown.reset();
        ++closes;
    }
};

class HintTest : public ::testing::Test {
public:
    HintTest() {
        hints.analyticsService =
            std::shared_ptr<AnalyticsService>(std::shared_ptr<void>(), &analytics.service);
        hints.start();
    }
    // The user leaves the program for `away`.
    void leaveFor(Duration away) {
        hints.applicationDidResignActive();
        scheduler.advance(away);
        hints.applicationDidBecomeActive();
    }
    QStringList shownList() const {
        QStringList out;
        for (const QVariant& v :
             defaults.value("pwHelperWickHintsShown").value_or(QVariant()).toList())
            out << v.toString();
        return out;
    }
    QStringList events() const {
        QStringList out;
        for (const auto& e : analytics.events())
            out << e.first;
        return out;
    }

    test::LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    test::RecordingAnalytics analytics;
    FakePresenter presenter;
    bool onboarded = true;
    int opened = 0;
    HelperWickHintController hints{{&presenter, [this] { ++opened; }, [this] { return onboarded; },
                                    scheduler, scheduler, defaults, notifications}};
};

TEST_F(HintTest, ACardComesOnlyAfterTwentySecondsAwayAndOnlyOnceOnboarded) {
    leaveFor(19s);
    EXPECT_FALSE(presenter.shown);
    onboarded = false;
    hints.applicationDidResignActive();
    scheduler.advance(20s);
    EXPECT_FALSE(presenter.shown);
    onboarded = true;
    hints.applicationDidResignActive();
    scheduler.advance(20s);
    EXPECT_EQ(presenter.shown, Hint::templates);
    EXPECT_TRUE(log.contains("Tray hint shown {hint=templates}"));
}

TEST_F(HintTest, TemplatesThenToolsAndTheVoiceHintFirstOnceDue) {
    leaveFor(25s);
    ASSERT_EQ(presenter.shown, Hint::templates);
    presenter.actions.close();
    EXPECT_EQ(shownList(), QStringList{"templates"});
    leaveFor(25s);
    EXPECT_EQ(presenter.shown, Hint::tools);
    // Replaced by the next check without being marked.
    hints.applicationDidResignActive();
    scheduler.advance(20s);
    EXPECT_EQ(presenter.shown, Hint::tools);
    EXPECT_EQ(shownList(), QStringList{"templates"});

    // Ten minutes after the first launch, even once the panel has been opened.
    notifications.post(HelperWickCoordinator::DidShowNotification);
    EXPECT_EQ(shownList(), (QStringList{"templates", "tools"}));
    scheduler.advance(10min);
    leaveFor(20s);
    EXPECT_EQ(presenter.shown, Hint::voiceDictation);
    presenter.actions.voiceToggled(true);
    presenter.actions.voiceToggled(false);
    EXPECT_TRUE(presenter.shown) << "the switch leaves the card open";
    EXPECT_EQ(events().count("Menubar Hint Clicked"), 2);
}

TEST_F(HintTest, ThePrimaryActionOpensThePanelAndStopClosesWithoutMarking) {
    leaveFor(20s);
    presenter.actions.primary();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(events(), (QStringList{"Menubar Hint Shown", "Menubar Hint Dismissed",
                                     "Menubar Hint Clicked"}));
    leaveFor(20s);
    ASSERT_EQ(presenter.shown, Hint::tools);
    hints.stop();
    EXPECT_FALSE(presenter.shown);
    EXPECT_EQ(shownList(), QStringList{"templates"});
}

} // namespace
