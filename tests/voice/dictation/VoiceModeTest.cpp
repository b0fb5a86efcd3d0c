#include "DictationTestSupport.h"

#include "voice/dictation/VoiceModeCoordinator.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

class FakeDimming final : public DimmingWindows {
public:
    void showAll() override { ++shown; }
    void dismissAll() override { ++dismissed; }
    int shown = 0;
    int dismissed = 0;
};

class FakeVoicePanel final : public VoiceModePanel {
public:
    explicit FakeVoicePanel(int& live) : m_live(live) { ++m_live; }
    ~FakeVoicePanel() override { --m_live; }
    void showCentered(double topFraction) override { top = topFraction; }
    void resizeToFitContent() override {}
    void dismissPanel() override {}
    double top = 0;

private:
    int& m_live;
};

class VoiceModeTest : public ::testing::Test {
protected:
    VoiceModeTest() {
        rig.keys.stop();
        rig.transcriptAnswers = {"first take", "second take"};
    }

    DictationRig rig;
    FakeDimming dimming;
    int livePanels = 0;
    DictationAppTracker tracker{rig.platform.frontmost.get(), QCoreApplication::applicationPid()};
    VoiceModeCoordinator voice{{rig.capture, rig.transcription, *rig.expansion->pasteService,
                                tracker, rig.scheduler, rig.defaults, nullptr,
                                [this](VoiceModeState&, std::function<void()>) {
                                    return std::make_unique<FakeVoicePanel>(livePanels);
                                },
                                &dimming}};
};

} // namespace

// A recording left running stops itself at 300 s and is transcribed in one request of at most
// that length; the result waits for confirmation.
TEST_F(VoiceModeTest, ARecordingStopsAndIsTranscribedAt300Seconds) {
    voice.activate();
    ASSERT_TRUE(voice.isActive());
    EXPECT_EQ(livePanels, 1);
    EXPECT_EQ(dimming.shown, 1);
    rig.speak(2);
    rig.scheduler.advanceSeconds(299.9);
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::recording);
    EXPECT_NEAR(voice.state()->duration(), 299.9, 0.11);
    rig.scheduler.advanceSeconds(0.2);
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::idle);
    EXPECT_EQ(voice.state()->status(), VoiceModeStatus::stopped("first take"));
    EXPECT_EQ(rig.transcribeRequests(), 1);
    EXPECT_TRUE(rig.log.contains("Voice mode maximum duration reached — stopping"));
}

// Confirming copies the text, closes panel and dimming and gives the focus back; nothing is
// pasted. Resuming shows the earlier text while recording and the next result replaces it.
TEST_F(VoiceModeTest, ResumeThenInsertCopiesTheNewTranscriptAndRestoresTheApplication) {
    voice.activate();
    rig.speak(1);
    rig.scheduler.advanceSeconds(3);
    voice.state()->stop();
    rig.scheduler.advanceSeconds(0.1);
    ASSERT_EQ(voice.state()->status(), VoiceModeStatus::stopped("first take"));
    voice.state()->resume();
    EXPECT_TRUE(voice.state()->isStreamingWithText());
    EXPECT_EQ(voice.state()->liveText(), QString("first take"));
    rig.speak(1);
    rig.scheduler.advanceSeconds(3);
    voice.state()->stop();
    rig.scheduler.advanceSeconds(0.1);
    ASSERT_EQ(voice.state()->status(), VoiceModeStatus::stopped("second take"));
    voice.state()->done(voice.state()->status().text);
    EXPECT_FALSE(voice.isActive());
    EXPECT_EQ(rig.clipboard(), "second take");
    EXPECT_EQ(livePanels, 0);
    EXPECT_EQ(dimming.dismissed, 1);
    EXPECT_TRUE(rig.frontmost().activated().contains(77u));
    EXPECT_TRUE(rig.injector().taps().isEmpty());
}

TEST_F(VoiceModeTest, RefusedActivationsChangeNothing) {
    rig.defaults.setValue(QStringLiteral("voiceModeEnabled"), false);
    rig.defaults.remove(QStringLiteral("pwHasUsedVoiceDictation"));
    voice.activate();
    EXPECT_FALSE(voice.isActive());
    EXPECT_FALSE(rig.defaults.contains(QStringLiteral("pwHasUsedVoiceDictation")));
    rig.defaults.setValue(QStringLiteral("voiceModeEnabled"), true);
    voice.activate();
    voice.activate();
    EXPECT_TRUE(rig.log.contains("Voice mode already active — ignoring"));
    EXPECT_EQ(livePanels, 1);
    voice.state()->cancel();
    EXPECT_FALSE(voice.isActive());
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::idle);
}

// A failed transcription is shown and voice mode stays open for another try.
TEST_F(VoiceModeTest, AFailedTranscriptionIsShownAndVoiceModeStaysOpen) {
    rig.transcriptAnswers = {"<fail>"};
    voice.activate();
    rig.speak(1);
    rig.scheduler.advanceSeconds(2);
    voice.stop();
    rig.scheduler.advanceSeconds(0.1);
    EXPECT_EQ(voice.state()->status(),
              VoiceModeStatus::failed("Transcription failed. Please try again."));
    EXPECT_TRUE(voice.isActive());
    EXPECT_EQ(livePanels, 1);
}

// A transcription that fails keeps what was recorded: Retry sends the same recording again, with
// no new recording, and the transcript arrives. Recording again lets the old recording go.
TEST_F(VoiceModeTest, AFailedTranscriptionKeepsTheRecordingAndRetrySendsItAgain) {
    rig.transcriptAnswers = {"<fail>", "kept take"};
    voice.activate();
    rig.speak(2);
    rig.scheduler.advanceSeconds(3);
    std::vector<VoiceModeStatus::Kind> shown;
    QObject::connect(voice.state(), &VoiceModeState::statusChanged, voice.state(),
                     [&] { shown.push_back(voice.state()->status().kind); });
    voice.state()->stop();
    rig.scheduler.advanceSeconds(0.1);
    ASSERT_EQ(voice.state()->status().kind, VoiceModeStatus::Kind::failed);
    EXPECT_EQ(shown,
              (std::vector{VoiceModeStatus::Kind::transcribing, VoiceModeStatus::Kind::failed}));
    EXPECT_TRUE(voice.state()->hasKeptRecording());
    const QString sentAudio =
        rig.model->requests.back().variables.value(QStringLiteral("audio_contents"));

    rig.scheduler.advanceSeconds(60);
    voice.state()->retry();
    rig.scheduler.advanceSeconds(2.1);
    EXPECT_EQ(voice.state()->status(), VoiceModeStatus::stopped("kept take"));
    EXPECT_EQ(rig.transcribeRequests(), 2);
    EXPECT_EQ(rig.model->requests.back().variables.value(QStringLiteral("audio_contents")),
              sentAudio)
        << "the retry sent another recording";
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::idle) << "Retry recorded";
    EXPECT_FALSE(voice.state()->hasKeptRecording());

    // From the result, Record Again records anew.
    voice.state()->resume();
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::recording);
    EXPECT_EQ(voice.state()->liveText(), QString("kept take"));
    voice.state()->cancel();
}

// Voice mode says before recording that the model cannot hear audio, and Retry does not record.
TEST_F(VoiceModeTest, AModelThatHearsNoAudioIsSaidBeforeRecording) {
    rig.model->hearsAudio = false;
    voice.activate();
    ASSERT_TRUE(voice.isActive());
    EXPECT_EQ(voice.state()->status().kind, VoiceModeStatus::Kind::failed);
    EXPECT_TRUE(voice.state()->status().text.startsWith("Dictation needs a speech-to-text"));
    EXPECT_EQ(livePanels, 1);
    voice.state()->resume();
    EXPECT_EQ(voice.state()->status().kind, VoiceModeStatus::Kind::failed);
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::idle);
    voice.state()->cancel();
}
