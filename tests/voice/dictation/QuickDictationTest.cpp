#include "DictationTestSupport.h"

#include "foundation/WithTimeout.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

class QuickDictationTest : public ::testing::Test {
protected:
    DictationRig rig;
};

} // namespace

// The whole road on virtual time: a tap opens a session over the application in front, a second
// tap stops it, the transcript lands on the clipboard at once, the session ends 0.4 s later and
// Ctrl+V reaches the application 0.15 s after that.
TEST_F(QuickDictationTest, TapRecordTapDeliversToClipboardAndPastesIntoTheCapturedApp) {
    rig.tapCapsLock();
    ASSERT_TRUE(rig.quick->isActive());
    ASSERT_TRUE(rig.state());
    EXPECT_EQ(rig.state()->status().kind, TranscribeStatus::Kind::recording);
    EXPECT_TRUE(rig.escape.isInstalled());
    rig.speak(2);
    rig.scheduler.advanceSeconds(5);
    EXPECT_NEAR(rig.state()->totalDuration(), 5, 0.06);

    rig.tapCapsLock();
    rig.scheduler.advanceSeconds(0.01);
    EXPECT_EQ(rig.clipboard(), "hello");
    ASSERT_TRUE(rig.quick->isActive());
    EXPECT_EQ(rig.state()->status().kind, TranscribeStatus::Kind::copied);

    rig.scheduler.advanceSeconds(0.4);
    EXPECT_FALSE(rig.quick->isActive());
    EXPECT_FALSE(rig.escape.isInstalled());
    EXPECT_TRUE(rig.injector().taps().isEmpty());
    rig.scheduler.advanceSeconds(0.15);
    ASSERT_EQ(rig.injector().taps().size(), 1);
    EXPECT_EQ(rig.injector().taps().first().chord.virtualKey, VirtualKey::V);
    EXPECT_TRUE(rig.frontmost().activated().contains(77u));
    const auto completed = rig.event("Dictation Completed");
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->value("output").toString(), "auto_pasted");
    EXPECT_EQ(completed->value("target_app").toString(), "Gedit");
    EXPECT_TRUE(rig.event("Dictation Started"));
    EXPECT_EQ(rig.event("Dictation Started")->value("interaction").toString(), "tap");
}

// Under XWayland an X11 program reads a Wayland clipboard once the compositor's bridge has taken
// the selection it pastes from: the paste key waits for that. xterm pastes PRIMARY, which gets
// the result only then; a clipboard the bridge took while the panel closed costs no wait.
TEST_F(QuickDictationTest, UnderXWaylandThePasteKeyWaitsForTheBridgeToTakeTheResult) {
    auto& board = static_cast<InMemoryPasteboard&>(*rig.platform.pasteboard);
    board.bridgeToX11();
    ApplicationIdentity xterm{QStringLiteral("xterm"), QStringLiteral("XTerm"), {}, 4343, 78};
    struct Case {
        ApplicationIdentity target;
        X11Selection reads;
        bool takenAtCopy;
    };
    const Case cases[] = {{xterm, X11Selection::primary, false},
                          {DictationRig::otherApp(), X11Selection::clipboard, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.wmClass.toStdString());
        rig.injector().clear();
        rig.frontmost().setFrontmost(c.target);
        rig.tapCapsLock();
        rig.speak(1);
        rig.scheduler.advanceSeconds(2);
        rig.tapCapsLock();
        rig.scheduler.advanceSeconds(0.01);
        ASSERT_EQ(rig.clipboard(), "hello");
        board.bridgeTakes(X11Selection::clipboard);
        rig.scheduler.advanceSeconds(0.55);
        if (!c.takenAtCopy) {
            EXPECT_TRUE(rig.injector().taps().isEmpty());
            EXPECT_EQ(board.primaryContents().string(), std::optional<QString>("hello"));
            board.bridgeTakes(c.reads);
        }
        ASSERT_EQ(rig.injector().taps().size(), 1);
        EXPECT_EQ(rig.injector().taps().first().chord.virtualKey,
                  c.reads == X11Selection::primary ? VirtualKey::Help : VirtualKey::V);
        rig.scheduler.advanceSeconds(1);
    }
    EXPECT_FALSE(rig.log.contains("XWayland did not take the clipboard in time"));
}

// Sixteen minutes of speaking: chunks rotate at 300 and 600 s and the run stops itself at
// 900 s, exactly, with three chunks transcribed in order and joined; no fourth chunk opens.
TEST_F(QuickDictationTest, ALongDictationRotatesTwiceAndStopsAtTheCap) {
    rig.defaults.setValue(QStringLiteral("capsLockDictationPasteMode"),
                          QStringLiteral("clipboardOnly"));
    rig.transcriptAnswers = {"first part.", "second part.", "third part."};
    rig.tapCapsLock();
    TranscribeCoordinator* coordinator = rig.quick->transcribeCoordinator();
    for (int chunk = 0; chunk < 3; ++chunk) {
        rig.speak(1);
        rig.scheduler.advanceSeconds(300 - 0.5);
        rig.scheduler.advanceSeconds(0.5);
        if (chunk < 2) {
            EXPECT_EQ(coordinator->currentChunkIndex(), chunk + 1);
        }
    }
    EXPECT_EQ(rig.clipboard(), "first part. second part. third part.");
    rig.scheduler.advanceSeconds(60);
    EXPECT_FALSE(rig.quick->isActive());
    EXPECT_EQ(rig.transcribeRequests(), 3);
    const auto stopped = rig.event("Dictation Recording Stopped");
    ASSERT_TRUE(stopped);
    EXPECT_NEAR(stopped->value("duration_ms").toDouble(), 900000, 100);
    EXPECT_EQ(stopped->value("chunk_count").toInt(), 3);
    EXPECT_EQ(stopped->value("stop_method").toString(), "max_duration");
    EXPECT_TRUE(rig.log.contains("Rotating chunk {chunkIndex=0, hadSpeech=true}"));
    EXPECT_TRUE(rig.log.contains("Rotating chunk {chunkIndex=1, hadSpeech=true}"));
    EXPECT_FALSE(rig.log.contains("Started recording chunk 3"));
}

// The delayed steps of a delivery belong to their session: a session cancelled within the 0.4 s
// and a new one opened right away is neither dismissed nor pasted into by the old steps.
TEST_F(QuickDictationTest, DelayedDeliveryStepsNeverTouchANewerSession) {
    rig.tapCapsLock();
    rig.speak(1);
    rig.scheduler.advanceSeconds(3);
    rig.tapCapsLock();
    rig.scheduler.advanceSeconds(0.01);
    ASSERT_EQ(rig.clipboard(), "hello");
    rig.escape.press();
    EXPECT_FALSE(rig.quick->isActive());
    rig.tapCapsLock();
    ASSERT_TRUE(rig.quick->isActive());
    rig.scheduler.advanceSeconds(1);
    EXPECT_TRUE(rig.quick->isActive());
    EXPECT_EQ(rig.state()->status().kind, TranscribeStatus::Kind::recording);
    EXPECT_TRUE(rig.injector().taps().isEmpty());
}

// With this program itself in front nothing was captured: the result stays on the clipboard and
// no paste goes to whatever window happens to be in front.
TEST_F(QuickDictationTest, NoCapturedApplicationMeansClipboardOnly) {
    ApplicationIdentity own = DictationRig::otherApp();
    own.processId = QCoreApplication::applicationPid();
    rig.frontmost().setFrontmost(own);
    rig.tapCapsLock();
    rig.speak(1);
    rig.scheduler.advanceSeconds(2);
    rig.tapCapsLock();
    rig.scheduler.advanceSeconds(1);
    EXPECT_EQ(rig.clipboard(), "hello");
    EXPECT_TRUE(rig.injector().taps().isEmpty());
    EXPECT_EQ(rig.event("Dictation Completed")->value("output").toString(), "clipboard");
    EXPECT_FALSE(rig.event("Dictation Started")->contains("source_app"));
}

// Escape cancels; a recording without speech fails, and the failure stays until the user
// dismisses it.
TEST_F(QuickDictationTest, EscapeCancelsAndAFailureWaitsForTheUser) {
    rig.tapCapsLock();
    rig.speak(1);
    rig.escape.press();
    EXPECT_FALSE(rig.quick->isActive());
    EXPECT_EQ(rig.event("Dictation Cancelled")->value("dismiss_method").toString(), "escape");
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::idle);

    rig.input.signal = [](qint64, int) { return 0.0F; };
    rig.tapCapsLock();
    rig.speak(1);
    rig.scheduler.advanceSeconds(1);
    rig.tapCapsLock();
    EXPECT_EQ(rig.state()->status(),
              TranscribeStatus::failed("No speech was detected. Please try again."));
    EXPECT_FALSE(rig.state()->canRetry()) << "nothing was recorded to send again";
    rig.scheduler.advanceSeconds(60);
    ASSERT_TRUE(rig.quick->isActive());
    rig.state()->cancel(PWDictationDismissMethod::closeButton);
    EXPECT_FALSE(rig.quick->isActive());
    EXPECT_EQ(rig.transcribeRequests(), 0);
}

// A transcription that keeps failing (the service answering with an error every time) keeps the
// recording instead of throwing it away; Retry sends it again and the transcript is delivered.
TEST_F(QuickDictationTest, AFailedTranscriptionKeepsTheRecordingForRetry) {
    rig.transcriptAnswers = {"<fail>", "<fail>", "<fail>", "<fail>", "words at last"};
    rig.tapCapsLock();
    rig.speak(2);
    rig.scheduler.advanceSeconds(3);
    rig.tapCapsLock();
    rig.scheduler.advanceSeconds(30);
    ASSERT_EQ(rig.state()->status(),
              TranscribeStatus::failed("Transcription failed. Please try again."));
    EXPECT_EQ(rig.transcribeRequests(), 4);
    EXPECT_TRUE(rig.state()->hasKeptRecording());
    EXPECT_TRUE(rig.state()->canRetry());
    EXPECT_FALSE(rig.state()->canRetryCompose());
    const QStringList kept = rig.quick->transcribeCoordinator()->chunkFiles();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(QFile::exists(kept.first())) << "the recording left the disk";
    rig.scheduler.advanceSeconds(120);
    ASSERT_TRUE(rig.quick->isActive());
    // Escape, seen in whatever program the user types in, does not throw the recording away.
    rig.escape.press();
    ASSERT_TRUE(rig.quick->isActive());

    rig.state()->retry();
    rig.scheduler.advanceSeconds(3);
    EXPECT_EQ(rig.transcribeRequests(), 5);
    EXPECT_EQ(rig.clipboard(), "words at last");
    EXPECT_FALSE(QFile::exists(kept.first())) << "a delivered recording stays behind";
    rig.scheduler.advanceSeconds(1);
    EXPECT_FALSE(rig.quick->isActive());
}

// A model that hears no audio is known before anything is recorded: the panel says so at once,
// nothing records and nothing is sent.
TEST_F(QuickDictationTest, AModelThatHearsNoAudioIsSaidBeforeRecording) {
    rig.model->hearsAudio = false;
    rig.model->to = AIRecipient::of(QUrl(QStringLiteral("http://localhost:11434/v1")));
    rig.tapCapsLock();
    ASSERT_TRUE(rig.state());
    EXPECT_EQ(rig.state()->status().kind, TranscribeStatus::Kind::failed);
    EXPECT_TRUE(rig.state()->status().text.contains("cannot take audio"));
    EXPECT_TRUE(rig.state()->status().text.contains("localhost:11434"));
    EXPECT_FALSE(rig.state()->canRetry());
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::idle);
    rig.tapCapsLock();
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::idle);
    EXPECT_EQ(rig.transcribeRequests(), 0);
}

// With no microphone there is nothing to agree to: the tap says so, and asks no consent.
TEST_F(QuickDictationTest, NoMicrophoneIsSaidBeforeTheConsentIsAsked) {
    rig.ai.setHasAcceptedAIConsent(false);
    rig.input.deviceAvailable = false;
    rig.tapCapsLock();
    ASSERT_TRUE(rig.state());
    EXPECT_EQ(rig.state()->status().kind, TranscribeStatus::Kind::failed);
    EXPECT_EQ(rig.state()->status().text,
              QStringLiteral("No microphone found. Please connect a microphone and try again."));
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::idle);
    EXPECT_FALSE(rig.ai.hasAcceptedAIConsent());
}

// What the user said never reaches the log, in any mode: only its length.
TEST_F(QuickDictationTest, TheTranscriptIsLoggedByLengthOnly) {
    rig.defaults.setValue(QStringLiteral("capsLockDictationPasteMode"),
                          QStringLiteral("clipboardOnly"));
    rig.transcriptAnswers = {"my private words"};
    rig.tapCapsLock();
    rig.speak(1);
    rig.scheduler.advanceSeconds(2);
    rig.tapCapsLock();
    rig.scheduler.advanceSeconds(1);
    ASSERT_EQ(rig.clipboard(), "my private words");
    EXPECT_FALSE(rig.log.contains("private words"));
    EXPECT_TRUE(rig.log.contains("[1/1] Transcript {chars=16}"));
}

// A reply composer that never answers: four 30-second attempts with waits of 1, 2 and 4 seconds,
// then the time-out message, 127 s after the first attempt.
TEST(QuickDictationReply, AComposerThatNeverAnswersTimesOutAfter127Seconds) {
    DictationComposeSources sources;
    sources.replyCandidates = [](QString) -> Task<std::optional<ReplyCandidates>> {
        co_return ReplyCandidates::empty();
    };
    DictationRig rig(sources);
    rig.defaults.setValue(QStringLiteral("transcriptionPanelMode"), QStringLiteral("reply"));
    rig.tapCapsLock();
    ASSERT_EQ(rig.state()->mode(), PWTranscriptionMode::reply);
    rig.speak(1);
    rig.scheduler.advanceSeconds(2);
    rig.model->holdAnswers();
    rig.tapCapsLock();
    rig.scheduler.runPending();
    ASSERT_EQ(rig.model->waiting(), 1);
    rig.model->release(TemplateResponse{QStringLiteral("write back yes"), 0, 0});
    rig.scheduler.runPending();
    // The first attempt begins now; its request waits out the service's 2 s spacing.
    EXPECT_EQ(rig.state()->status().kind, TranscribeStatus::Kind::composing);
    rig.scheduler.advanceSeconds(2);
    ASSERT_EQ(rig.model->waiting(), 1);
    EXPECT_EQ(rig.clipboard(), QString());

    rig.scheduler.advanceSeconds(124.9);
    EXPECT_EQ(rig.state()->status().kind, TranscribeStatus::Kind::composing);
    rig.scheduler.advanceSeconds(0.2);
    EXPECT_EQ(rig.state()->status(),
              TranscribeStatus::failed("Reply Mode took too long. Please try again."));
    EXPECT_TRUE(rig.state()->canRetryCompose());
    const auto failed = rig.event("Dictation Failed");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->value("error_type").toString(), "TimeoutError");
    EXPECT_EQ(failed->value("phase").toString(), "composition");
    rig.quick->handleDismiss();
    while (rig.model->waiting() > 0)
        rig.model->release(TemplateResponse{QStringLiteral("late"), 0, 0});
    rig.scheduler.runUntilIdle();
}

// Reply Mode's success: the composed reply is the result, delivered as rich text.
TEST(QuickDictationReply, AComposedReplyIsDelivered) {
    DictationComposeSources sources;
    sources.replyCandidates = [](QString) -> Task<std::optional<ReplyCandidates>> {
        co_return ReplyCandidates::empty();
    };
    DictationRig rig(sources);
    rig.defaults.setValue(QStringLiteral("transcriptionPanelMode"), QStringLiteral("reply"));
    rig.composeAnswer = QStringLiteral("Thanks, that works for me.");
    rig.tapCapsLock();
    rig.speak(1);
    rig.scheduler.advanceSeconds(2);
    rig.tapCapsLock();
    rig.scheduler.advanceSeconds(2.05);
    EXPECT_EQ(rig.clipboard().trimmed(), "Thanks, that works for me.");
    const auto composed = rig.event("Dictation Reply Composed");
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->value("candidate_count").toInt(), 0);
    EXPECT_EQ(composed->value("language").toString(), "en");
    rig.scheduler.advanceSeconds(1);
    EXPECT_FALSE(rig.quick->isActive());
}

// Styled Mode with nothing captured ends in the guidance message without asking for samples.
TEST(QuickDictationStyled, NoCapturedApplicationGivesTheGuidance) {
    int asked = 0;
    DictationComposeSources sources;
    sources.styleSamples = [&asked](QString, QString) -> Task<std::optional<AttributedText>> {
        ++asked;
        co_return AttributedText(QStringLiteral("sample"));
    };
    DictationRig rig(sources);
    rig.frontmost().setFrontmost(std::nullopt);
    rig.defaults.setValue(QStringLiteral("transcriptionPanelMode"), QStringLiteral("styled"));
    rig.tapCapsLock();
    rig.speak(1);
    rig.scheduler.advanceSeconds(2);
    rig.tapCapsLock();
    rig.scheduler.advanceSeconds(0.05);
    EXPECT_EQ(rig.state()->status(),
              TranscribeStatus::failed(
                  "No writing style is set for this app. Assign one in Settings → Styles."));
    EXPECT_EQ(asked, 0);
}

// A failed reply offers "Retry compose", which runs retrieval and composing again on the kept
// transcript and reports the retry in "Dictation Reply Composed".
TEST(QuickDictationReply, RetryComposeRunsThePipelineAgainOnTheKeptTranscript) {
    int retrievals = 0;
    DictationComposeSources sources;
    sources.replyCandidates = [&retrievals](QString) -> Task<std::optional<ReplyCandidates>> {
        if (++retrievals == 1)
            throw AIError::generationFailed(QStringLiteral("index offline"));
        co_return ReplyCandidates::empty();
    };
    DictationRig rig(sources);
    rig.defaults.setValue(QStringLiteral("transcriptionPanelMode"), QStringLiteral("reply"));
    rig.tapCapsLock();
    rig.speak(1);
    rig.scheduler.advanceSeconds(2);
    rig.tapCapsLock();
    rig.scheduler.advanceSeconds(0.05);
    ASSERT_EQ(rig.state()->status().kind, TranscribeStatus::Kind::failed);
    ASSERT_TRUE(rig.state()->canRetryCompose());
    EXPECT_EQ(rig.event("Dictation Failed")->value("phase").toString(), "retrieval");
    rig.scheduler.advanceSeconds(5);
    EXPECT_TRUE(rig.quick->isActive()) << "a failure that can be retried stays on screen";
    rig.state()->retry();
    rig.scheduler.advanceSeconds(2.1);
    EXPECT_EQ(retrievals, 2);
    EXPECT_EQ(rig.clipboard().trimmed(), "Composed reply.");
    EXPECT_EQ(rig.event("Dictation Reply Composed")->value("retry_count").toInt(), 1);
}

// Retry runs the mode shown: a Styled dictation that failed for want of a style, switched to
// As-Spoken in the panel, delivers the transcript itself and composes nothing.
TEST(QuickDictationStyled, RetryAfterSwitchingToAsSpokenPastesTheTranscript) {
    DictationComposeSources sources;
    sources.styleSamples = [](QString, QString) -> Task<std::optional<AttributedText>> {
        co_return AttributedText();
    };
    DictationRig rig(sources);
    rig.defaults.setValue(QStringLiteral("transcriptionPanelMode"), QStringLiteral("styled"));
    rig.transcriptAnswers = {"the words as spoken"};
    rig.tapCapsLock();
    rig.speak(1);
    rig.scheduler.advanceSeconds(2);
    rig.tapCapsLock();
    rig.scheduler.advanceSeconds(0.5);
    ASSERT_EQ(rig.state()->status(),
              TranscribeStatus::failed(
                  "No writing style is set for this app. Assign one in Settings → Styles."));
    ASSERT_TRUE(rig.state()->canRetry());
    const qsizetype requests = rig.model->requests.size();

    rig.state()->setMode(PWTranscriptionMode::defaultMode);
    rig.state()->retry();
    rig.scheduler.advanceSeconds(0.1);
    EXPECT_EQ(rig.clipboard(), "the words as spoken");
    EXPECT_EQ(rig.model->requests.size(), requests) << "an AI reply was composed";
    rig.scheduler.advanceSeconds(1);
    EXPECT_FALSE(rig.quick->isActive());
}
