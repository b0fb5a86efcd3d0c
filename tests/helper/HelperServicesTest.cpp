// The permission manager's poll and the feedback sound's warm-up, on the virtual scheduler and
// a fake sound player.
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/PermissionManager.h"
#include "helper/SoundService.h"
#include "settings/Preferences.h"
#include "support/LogCapture.h"
#include "support/X11TestUtil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

TEST(PermissionManager, PollsOnceASecondFromItsStartAndLogsOnlyChanges) {
    test::LogCapture log;
    VirtualScheduler scheduler;
    bool trusted = true;
    PermissionManager permissions([&] { return trusted; }, scheduler);
    EXPECT_FALSE(permissions.accessibilityGranted()) << "nothing is known before the start";

    permissions.startPolling();
    permissions.startPolling();
    EXPECT_TRUE(permissions.accessibilityGranted());
    EXPECT_FALSE(log.contains("Accessibility permission changed"));
    EXPECT_TRUE(log.contains("PermissionManager already polling"));

    trusted = false;
    scheduler.advance(999ms);
    EXPECT_TRUE(permissions.accessibilityGranted());
    scheduler.advance(1ms);
    EXPECT_FALSE(permissions.accessibilityGranted());
    scheduler.advance(5s);
    EXPECT_EQ(log.lines().filter("Accessibility permission changed").size(), 1);

    trusted = true;
    permissions.refresh();
    EXPECT_TRUE(log.contains("Accessibility permission refreshed {granted=true}"));
    scheduler.advance(1s);
    EXPECT_EQ(log.lines().filter("Accessibility permission changed").size(), 1);

    permissions.setEventTapActive(true);
    permissions.setEventTapActive(true);
    EXPECT_EQ(log.lines().filter("Key observer status changed").size(), 1);
}

class FakePlayer final : public FeedbackSoundPlayer {
public:
    QUrl source;
    double volume = 1;
    int plays = 0;
    int stops = 0;
    void load(const QUrl& url) override { source = url; }
    void setVolume(double value) override { volume = value; }
    void play() override { ++plays; }
    void stop() override { ++stops; }
};

TEST(SoundService, IsSilentUntilItsQuietWarmUpHasFinished) {
    test::LogCapture log;
    UserDefaults defaults;
    auto owned = std::make_unique<FakePlayer>();
    FakePlayer& player = *owned;
    SoundService sound(std::move(owned), defaults);
    EXPECT_EQ(player.source, SoundService::defaultSource());

    sound.playFeedback(SoundFeedbackTool::helperWick);
    EXPECT_EQ(player.plays, 0);
    emit player.loaded(true);
    EXPECT_EQ(player.plays, 1) << "the warm-up";
    EXPECT_EQ(player.volume, 0);
    sound.playFeedback(SoundFeedbackTool::helperWick);
    EXPECT_EQ(player.plays, 1) << "dropped before the warm-up ends, not queued";

    emit player.finished(true);
    EXPECT_TRUE(sound.isWarmedUp());
    EXPECT_EQ(player.volume, 0.5);
    sound.playFeedback(SoundFeedbackTool::grammarFixTool);
    EXPECT_EQ(player.plays, 2);
    EXPECT_EQ(player.stops, 1) << "a sound still playing starts again";

    // Each kind has its own switch, falling back to the global one.
    defaults.setValue("soundFeedbackEnabled", false);
    sound.playFeedback(SoundFeedbackTool::translateTool);
    EXPECT_EQ(player.plays, 2);
    defaults.setValue(userDefaultsKey(SoundFeedbackTool::translateTool), true);
    sound.playFeedback(SoundFeedbackTool::translateTool);
    EXPECT_EQ(player.plays, 3);
}

TEST(SoundService, StaysOffWhenTheSoundCannotLoadOrItsWarmUpIsCutShort) {
    test::LogCapture log;
    UserDefaults defaults;
    for (const bool loads : {false, true}) {
        auto owned = std::make_unique<FakePlayer>();
        FakePlayer& player = *owned;
        SoundService sound(std::move(owned), defaults);
        emit player.loaded(loads);
        if (loads)
            emit player.finished(false);
        sound.playFeedback(SoundFeedbackTool::helperWick);
        EXPECT_FALSE(sound.isWarmedUp());
        EXPECT_EQ(player.plays, loads ? 1 : 0);
    }
    EXPECT_EQ(log.lines().filter("paste feedback disabled").size(), 1);
}

// The program's own player: the sound (and the media module under it) is only opened once the
// program has started and gone idle, then it loads as before.
TEST(SoundService, TheProgramsPlayerOpensTheSoundOnlyOnceTheProgramIsIdle) {
    test::LogCapture log;
    UserDefaults defaults;
    VirtualScheduler scheduler;
    auto owned = makeSoundEffectPlayer(scheduler);
    FeedbackSoundPlayer& player = *owned;
    int loads = 0;
    QObject::connect(&player, &FeedbackSoundPlayer::loaded, [&] { ++loads; });
    SoundService sound(std::move(owned), defaults);
    scheduler.advance(SoundService::OpenDelay - 1ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 0);
    scheduler.advance(1ms);
    EXPECT_TRUE(test::waitUntil([&] { return loads > 0; }, 10000));
}

} // namespace
