// Quick dictation end to end on a real X server: Caps Lock pressed through XTEST in another
// program's text field opens a session, a second press stops it, the transcript from the
// loopback AI gateway lands on the clipboard and, pasted with Ctrl+V, in that field; the lock is
// left off, and Escape there cancels a session. Audio is generated; time is real.
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "crossapp/CrossApplicationPlatform.h"
#include "crossapp/PasteService.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/audio/GeneratedAudioInput.h"
#include "platform/input/X11ActivationKeyTap.h"
#include "platform/windows/DisplaySession.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/CrossAppTestUtil.h"
#include "support/LogCapture.h"
#include "voice/AudioCaptureService.h"
#include "voice/AudioUploadNormalization.h"
#include "voice/VoiceTranscriptionService.h"
#include "voice/dictation/DictationAppTracker.h"
#include "voice/dictation/KeyDictationService.h"
#include "voice/dictation/KeyEscapeMonitor.h"
#include "voice/dictation/QuickDictationCoordinator.h"

#include "ai/AITestSupport.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

using namespace penwick;
using namespace penwick::test;

namespace {

bool capsLockOn() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* pointer = xcb_query_pointer_reply(
        connection,
        xcb_query_pointer(connection,
                          xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root),
        nullptr);
    const bool on = pointer && (pointer->mask & XCB_MOD_MASK_LOCK);
    std::free(pointer);
    xcb_disconnect(connection);
    return on;
}

class QuickDictationX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput());
        platform = CrossApplicationPlatform::create(session, scheduler);
        expansion = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr}));
        backend.answerWith(QStringLiteral("Dictated words"));
        ai = std::make_unique<AIService>(AIService::Collaborators{
            config, backend.makeModel(scheduler), defaults, scheduler, clock, {}});
        ai->acceptConsent();
        transcription =
            std::make_unique<VoiceTranscriptionService>(*ai, normalization.normalizer());
        tracker = std::make_unique<DictationAppTracker>(platform.frontmost.get(),
                                                        QCoreApplication::applicationPid());
        defaults.setValue(QStringLiteral("capsLockDictationEnabled"), true);
        defaults.setValue(QStringLiteral("dictationActivationKey"), QStringLiteral("capsLock"));
        keys = std::make_unique<KeyDictationService>(
            KeyDictationService::Collaborators{tap, scheduler, defaults, [] { return true; }});
        escape = std::make_unique<KeyEscapeMonitor>(*keys, scheduler);
        quick = std::make_unique<QuickDictationCoordinator>(
            QuickDictationCoordinator::Collaborators{*ai,
                                                     capture,
                                                     *transcription,
                                                     *expansion->pasteService,
                                                     *tracker,
                                                     scheduler,
                                                     defaults,
                                                     keys.get(),
                                                     escape.get(),
                                                     {},
                                                     {},
                                                     {},
                                                     chunks.path()});
        QuickDictationCoordinator* coordinator = quick.get();
        keys->onTap = [coordinator](PWDictationActivationInteraction interaction) {
            coordinator->handleActivationKey(interaction);
        };
        keys->start();
        ASSERT_TRUE(keys->isRunning());
    }
    void TearDown() override {
        keys->stop();
        quick->tearDown();
    }

    LogCapture log;
    DisplaySession session;
    QtScheduler scheduler;
    SystemClock clock;
    UserDefaults defaults;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> expansion;
    LoopbackBackend backend{LoopbackBackend::Kind::hostedTemplates};
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    std::unique_ptr<AIService> ai;
    AudioUploadNormalization normalization{scheduler};
    std::unique_ptr<VoiceTranscriptionService> transcription;
    GeneratedAudioInput input{
        16000, [](qint64 frame, int rate) {
            return 0.5F * float(std::sin(2 * M_PI * 220 * double(frame) / double(rate)));
        }};
    AudioCaptureService capture{{input, scheduler}};
    std::unique_ptr<DictationAppTracker> tracker;
    X11ActivationKeyTap tap;
    std::unique_ptr<KeyDictationService> keys;
    std::unique_ptr<KeyEscapeMonitor> escape;
    QTemporaryDir chunks;
    std::unique_ptr<QuickDictationCoordinator> quick;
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
