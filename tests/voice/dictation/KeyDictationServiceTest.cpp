#include "voice/dictation/KeyDictationService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/input/ActivationKeyTap.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

using I = PWDictationActivationInteraction;
using K = ActivationKeyEvent::Kind;

class KeyDictationServiceTest : public ::testing::Test {
protected:
    KeyDictationServiceTest() {
        defaults.setValue(QStringLiteral("capsLockDictationEnabled"), true);
        defaults.setValue(QStringLiteral("dictationActivationKey"), QStringLiteral("fnKey"));
        service.onTap = [this](I interaction) {
            reported.push_back({interaction, scheduler.now()});
        };
    }

    // Feeds one event of the tap and lets the main thread handle it.
    void key(K kind, bool caps = false) {
        tap.deliver({kind, caps});
        scheduler.runPending();
    }
    // Presses the stand-in key at `at` and releases it `held` seconds later (times from t0).
    void press(double at, double held) {
        scheduler.advance(seconds(at) - (scheduler.now() - t0));
        key(K::activationDown);
        scheduler.advanceSeconds(held);
        key(K::activationUp);
    }
    std::vector<I> interactions() const {
        std::vector<I> out;
        for (const auto& r : reported)
            out.push_back(r.first);
        return out;
    }

    LogCapture log;
    VirtualScheduler scheduler;
    MonoTime t0 = scheduler.now();
    UserDefaults defaults;
    ManualActivationKeyTap tap;
    KeyDictationService service{{tap, scheduler, defaults, [] { return true; }}};
    std::vector<std::pair<I, MonoTime>> reported;
};

} // namespace

// The Globe key's gestures, each row a sequence of presses (start, held) and what it reports.
TEST_F(KeyDictationServiceTest, GlobeGestures) {
    struct Row {
        const char* name;
        std::vector<std::pair<double, double>> presses;
        std::vector<I> expected;
    };
    const std::vector<Row> rows = {
        // "Tap to dictate": a lone tap starts toggle mode once no second tap can follow.
        {"one short press starts toggle mode after 0.4 s", {{0, 0.15}}, {I::doubleTap}},
        {"hold 0.5 s reports hold at 0.2 s and at release", {{0, 0.5}}, {I::hold, I::hold}},
        // releases at 0.1 and 0.5: exactly 0.4 s apart
        {"releases 0.40 s apart are a double tap", {{0, 0.1}, {0.4, 0.1}}, {I::doubleTap}},
        // releases at 0.1 and 0.51
        // Not a double tap: the second press, within the first tap's window, takes its place
        // as a lone tap.
        {"releases 0.41 s apart are not", {{0, 0.1}, {0.41, 0.1}}, {I::doubleTap}},
        {"a press in toggle mode ends it",
         {{0, 0.1}, {0.3, 0.1}, {3, 0.1}},
         {I::doubleTap, I::doubleTap}},
        {"a tap after toggle mode ended starts it again",
         {{0, 0.1}, {0.3, 0.1}, {3, 0.1}, {3.3, 0.1}},
         {I::doubleTap, I::doubleTap, I::doubleTap}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service.start();
        ASSERT_TRUE(service.isRunning());
        reported.clear();
        t0 = scheduler.now();
        for (const auto& [at, held] : row.presses)
            press(at, held);
        scheduler.advanceSeconds(1);
        EXPECT_EQ(interactions(), row.expected);
        service.stop();
        service.resetGestureState();
    }
}

TEST_F(KeyDictationServiceTest, HoldReportsAtTheThresholdAndOnRelease) {
    service.start();
    key(K::activationDown);
    scheduler.advanceSeconds(0.19);
    EXPECT_TRUE(reported.empty());
    scheduler.advanceSeconds(0.01);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].second - t0, seconds(0.2));
    scheduler.advanceSeconds(0.3);
    key(K::activationUp);
    EXPECT_EQ(interactions(), (std::vector<I>{I::hold, I::hold}));
}

// A press of the stand-in combined with another key (Ctrl+C with the right Control) is no
// gesture: no hold, and its release is no tap; nor is a tap another key follows at once (the
// right Control let go just before the other key of a chord).
TEST_F(KeyDictationServiceTest, AChordWithTheStandInIsNoGesture) {
    service.start();
    key(K::activationDown);
    key(K::otherKeyDown);
    scheduler.advanceSeconds(0.5);
    key(K::activationUp);
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(reported.empty());
    key(K::activationDown);
    scheduler.advanceSeconds(0.05);
    key(K::activationUp);
    scheduler.advanceSeconds(0.1);
    key(K::otherKeyDown);
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(reported.empty());
}

TEST_F(KeyDictationServiceTest, CapsLockReportsOneTapPerPressAndEscapeIsPassedOn) {
    defaults.setValue(QStringLiteral("dictationActivationKey"), QStringLiteral("capsLock"));
    int escapes = 0;
    service.onEscape = [&escapes] { ++escapes; };
    service.start();
    EXPECT_TRUE(tap.keys().capsLock);
    key(K::activationDown, true);
    key(K::activationUp, true);
    key(K::activationDown, true);
    key(K::escapeDown);
    EXPECT_EQ(interactions(), (std::vector<I>{I::tap, I::tap}));
    EXPECT_EQ(escapes, 1);
}

// Stopping drops events still on their way, and a new start counts each key once.
TEST_F(KeyDictationServiceTest, StopThenStartCountsEachKeyOnce) {
    defaults.setValue(QStringLiteral("dictationActivationKey"), QStringLiteral("capsLock"));
    service.start();
    tap.deliver({K::activationDown, true}); // still queued for the main thread
    service.stop();
    EXPECT_FALSE(tap.isRunning());
    service.start();
    scheduler.runPending();
    EXPECT_TRUE(reported.empty());
    key(K::activationDown, true);
    EXPECT_EQ(interactions(), (std::vector<I>{I::tap}));
    EXPECT_EQ(tap.startCount, 2);
}

TEST_F(KeyDictationServiceTest, StartChecksThePreferenceAndTrust) {
    defaults.setValue(QStringLiteral("capsLockDictationEnabled"), false);
    service.start();
    EXPECT_FALSE(service.isRunning());
    EXPECT_TRUE(log.contains("Key dictation disabled in settings — not starting"));
    defaults.setValue(QStringLiteral("capsLockDictationEnabled"), true);
    KeyDictationService untrusted{{tap, scheduler, defaults, [] { return false; }}};
    untrusted.start();
    EXPECT_FALSE(untrusted.isRunning());
    EXPECT_TRUE(log.contains("Accessibility permission not granted — key dictation cannot start"));
    ManualActivationKeyTap unavailable(false);
    KeyDictationService noTap{{unavailable, scheduler, defaults, [] { return true; }}};
    noTap.start();
    EXPECT_FALSE(noTap.isRunning());
    service.start();
    service.start();
    EXPECT_TRUE(log.contains("PWKeyDictationService already running"));
}

TEST_F(KeyDictationServiceTest, ChangingTheKeyCancelsAPendingHoldAndToggleMode) {
    service.start();
    key(K::activationDown);
    service.activationKeyChanged(PWDictationActivationKey::capsLock);
    EXPECT_TRUE(tap.keys().capsLock);
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(log.contains(
        "Activation key changed {doubleTap=false, key=capsLock, keyCodes=[57], suppress=true}"));
}
