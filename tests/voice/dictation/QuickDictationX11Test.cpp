// Quick dictation end to end on a real X server: Caps Lock pressed through XTEST in another
// program's text field opens a session, a second press stops it, the transcript from the
// loopback AI gateway lands on the clipboard and, pasted with Ctrl+V, in that field; the lock is
// left off, and Escape there cancels a session. Audio is generated; time is real.
#include "crossapp/CrossApplicationPlatform.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/input/X11ActivationKeyTap.h"
#include "platform/windows/DisplaySession.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/CrossAppTestUtil.h"
#include "support/DictationRig.h"
#include "support/LogCapture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

using namespace penwick;
using namespace penwick::test;

namespace {

class QuickDictationX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput());
        platform = CrossApplicationPlatform::create(session, scheduler);
        rig.build(platform, QStringLiteral("Dictated words"), {},
                  std::make_unique<X11ActivationKeyTap>());
        quick = rig.quick();
        ASSERT_TRUE(rig.startCapsLockDictation());
    }
    void TearDown() override { rig.stop(); }

    LogCapture log;
    DisplaySession session;
    QtScheduler scheduler;
    UserDefaults defaults;
    CrossApplicationPlatform platform;
    DictationRig rig{scheduler, defaults};
    LoopbackBackend& backend = rig.backend;
    GeneratedAudioInput& input = rig.input;
    AudioCaptureService& capture = rig.capture;
    QuickDictationCoordinator* quick = nullptr;
};

} // namespace

TEST_F(QuickDictationX11Test, CapsLockDictatesIntoTheTextWindowAndEscapeCancels) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {QStringLiteral("--line")});
    ASSERT_NE(helper.windowId(), 0u);
    ASSERT_TRUE(bringToFront(*platform.frontmost, quint32(helper.windowId()), helper.processId()));
    ASSERT_FALSE(capsLockOn());

    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    ASSERT_TRUE(waitUntil([&] { return quick->isActive() && quick->state(); }));
    ASSERT_TRUE(waitUntil([&] {
        return quick->state()->status().is(TranscribeStatus::Kind::recording) &&
               capture.status().kind == AudioCaptureStatus::Kind::recording;
    }));
    input.deliverFrames(16000, 4096);
    ASSERT_TRUE(waitUntil([&] { return capture.peakAmplitude() > 0.05F; }));

    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text Dictated words"; }, 20000))
        << helper.ask("text").toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Dictated words");
    EXPECT_TRUE(helper.ask("clipboard").endsWith("|Dictated words"));
    EXPECT_FALSE(quick->isActive());
    EXPECT_FALSE(capsLockOn());
    EXPECT_EQ(backend.requestCount(), 1);
    EXPECT_TRUE(log.contains("QuickDictation: auto-pasted result"));

    // Escape in the text window cancels a session.
    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    ASSERT_TRUE(waitUntil([&] { return quick->isActive(); }));
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !quick->isActive(); }));
    EXPECT_TRUE(log.contains("Transcribe tool cancelled {method=escape}"));
    EXPECT_FALSE(capsLockOn());
    EXPECT_EQ(helper.ask("text"), "text Dictated words");
}
