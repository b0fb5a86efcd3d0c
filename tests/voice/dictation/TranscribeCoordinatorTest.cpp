#include "DictationTestSupport.h"

#include "voice/dictation/ChunkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// One transcribe coordinator over the rig's services, with its own panel state.
class TranscribeCoordinatorTest : public ::testing::Test {
protected:
    TranscribeCoordinatorTest() {
        coordinator.analyticsService = &rig.analytics.service;
        coordinator.onResult = [this](const QString& text) { results.append(text); };
    }
    ~TranscribeCoordinatorTest() override {
        coordinator.deactivate();
        while (rig.model->waiting() > 0)
            rig.model->release(TemplateResponse{QStringLiteral("late"), 0, 0});
        rig.scheduler.runUntilIdle();
    }

    // Speaks for one second, records `seconds` in all and stops.
    void recordAndStop(double secondsRecorded) {
        coordinator.activate(&state);
        rig.speak(1);
        rig.scheduler.advanceSeconds(secondsRecorded);
        state.stop(PWDictationStopMethod::stopButton);
        rig.scheduler.advanceSeconds(0.01);
    }

    DictationRig rig;
    TranscribeState state{rig.scheduler};
    TranscribeCoordinator coordinator{
        {rig.ai, rig.capture, rig.transcription, rig.scheduler, rig.defaults, rig.chunkDir.path()}};
    QStringList results;
};

} // namespace

// Only the bare marker (trimmed, any case) means no speech; a sentence that contains it is text.
TEST_F(TranscribeCoordinatorTest, OnlyTheBareNoSpeechMarkerDropsAChunk) {
    struct Row {
        QString answer;
        std::optional<QString> result;
    };
    const std::vector<Row> rows = {
        {"no speech detected", std::nullopt},
        {"  No Speech DETECTED \n", std::nullopt},
        {"The log said no speech detected at nine.", "The log said no speech detected at nine."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.toStdString());
        TranscribeState rowState(rig.scheduler);
        TranscribeCoordinator rowCoordinator{{rig.ai, rig.capture, rig.transcription, rig.scheduler,
                                              rig.defaults, rig.chunkDir.path()}};
        rig.transcriptAnswers = {row.answer};
        rowCoordinator.activate(&rowState);
        rig.speak(1);
        rig.scheduler.advanceSeconds(3);
        rowState.stop(PWDictationStopMethod::stopButton);
        rig.scheduler.advanceSeconds(0.01);
        const TranscribeStatus expected =
            row.result ? TranscribeStatus::stopped(*row.result)
                       : TranscribeStatus::failed("No speech was detected. Please try again.");
        EXPECT_EQ(rowState.status(), expected);
        rowCoordinator.deactivate();
        rig.scheduler.advanceSeconds(3);
    }
}

// With 27 s of the budget spent, a failing chunk waits 1 s, then 2 s, and the third retry is
// refused; the requests themselves stay 2 s apart.
TEST_F(TranscribeCoordinatorTest, RetryBudgetAllowsOneAndTwoSecondsThenRefuses) {
    rig.transcriptAnswers = {"<fail>", "<fail>", "<fail>", "<fail>"};
    coordinator.setTotalRetryDelay(27);
    auto out = start(coordinator.transcribeWithRetry(QByteArray("x"), 0, false, {}));
    rig.scheduler.advanceSeconds(20);
    ASSERT_TRUE(out->finished);
    EXPECT_TRUE(out->error);
    EXPECT_EQ(rig.transcribeRequests(), 3);
    EXPECT_DOUBLE_EQ(coordinator.totalRetryDelay(), 30);
    EXPECT_TRUE(rig.log.contains("Chunk 0 retrying in 1s"));
    EXPECT_TRUE(rig.log.contains("Chunk 0 retrying in 2s"));
    EXPECT_TRUE(
        rig.log.contains("Chunk 0 retry budget exhausted {budget=30.0, totalRetryDelay=30}"));
    EXPECT_FALSE(rig.log.contains("Chunk 0 retrying in 4s"));
}

TEST_F(TranscribeCoordinatorTest, AConsentRefusalIsNotRetried) {
    rig.ai.setHasAcceptedAIConsent(false);
    auto out = start(coordinator.transcribeWithRetry(QByteArray("x"), 0, false, {}));
    rig.scheduler.advanceSeconds(10);
    ASSERT_TRUE(out->finished);
    EXPECT_TRUE(out->failedWith<VoiceTranscriptionError>());
    EXPECT_EQ(coordinator.totalRetryDelay(), 0);
    EXPECT_FALSE(rig.log.contains("retrying"));
}

// A chunk that fails after its retries holds the transcript back: nothing with a hole in it is
// delivered. Its recording is kept, and Retry sends only that chunk again; the transcript then
// comes whole and in order.
TEST_F(TranscribeCoordinatorTest, AFailedChunkIsKeptAndRetrySendsOnlyIt) {
    coordinator.autoCopyOnStopped = true;
    rig.transcriptAnswers = {"<fail>", "<fail>", "<fail>", "<fail>", "second part.", "first part."};
    coordinator.activate(&state);
    rig.speak(1);
    rig.scheduler.advanceSeconds(300);
    rig.speak(1);
    rig.scheduler.advanceSeconds(20);
    state.stop(PWDictationStopMethod::activationKey);
    rig.scheduler.advanceSeconds(5);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(state.status(), TranscribeStatus::failed(TranscribeCoordinator::kFailureMessage));
    EXPECT_TRUE(state.hasKeptRecording());
    EXPECT_TRUE(rig.log.contains("Chunk 0 transcription failed after retries"));
    EXPECT_EQ(rig.transcribeRequests(), 5);

    coordinator.retryTranscription();
    rig.scheduler.advanceSeconds(5);
    EXPECT_EQ(rig.transcribeRequests(), 6) << "only the failed chunk goes again";
    EXPECT_EQ(results, QStringList{"first part. second part."});
    EXPECT_FALSE(state.hasKeptRecording());
    EXPECT_FALSE(coordinator.hasKeptRecording());
}

// Chunk requests wait for each other and keep the service's 2 s spacing: the second chunk's
// request goes out only once the first has its answer, and neither is cancelled.
TEST_F(TranscribeCoordinatorTest, ChunkRequestsAreQueuedNotSentSideBySide) {
    coordinator.autoCopyOnStopped = true;
    rig.model->holdAnswers();
    coordinator.activate(&state);
    rig.speak(1);
    rig.scheduler.advanceSeconds(300);
    ASSERT_EQ(rig.model->waiting(), 1);
    rig.speak(1);
    rig.scheduler.advanceSeconds(1);
    state.stop(PWDictationStopMethod::stopButton);
    rig.scheduler.advanceSeconds(5);
    EXPECT_EQ(rig.model->waiting(), 1);
    EXPECT_EQ(rig.transcribeRequests(), 1);
    rig.model->release(TemplateResponse{QStringLiteral("one"), 0, 0});
    rig.scheduler.advanceSeconds(1);
    EXPECT_EQ(rig.transcribeRequests(), 2);
    rig.model->release(TemplateResponse{QStringLiteral("two"), 0, 0});
    rig.scheduler.advanceSeconds(1);
    EXPECT_EQ(results, QStringList{"one two"});
    EXPECT_FALSE(rig.log.contains("AI generation cancelled"));
}

// Chunk files live in a folder of this user alone. A recording never removes files it did not
// write: they may belong to another Penwick that is still running (leftovers of ended ones are
// swept at start).
TEST_F(TranscribeCoordinatorTest, TheChunkFolderIsPrivateAndOtherRunsFilesStay) {
    const QString folder = rig.chunkDir.path();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString other =
        folder + QStringLiteral("/chunk-0A1B2C3D-0000-4000-8000-000000000000-0.m4a");
    const QString notOurs = folder + QStringLiteral("/notes.txt");
    for (const QString& path : {other, notOurs}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    coordinator.activate(&state);
    rig.speak(1);
    rig.scheduler.advanceSeconds(300);
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(notOurs));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(coordinator.chunkFiles().size(), 1);
    EXPECT_TRUE(coordinator.chunkFiles().first().startsWith(folder + "/chunk-" +
                                                            coordinator.sessionId() + "-0"));
}

TEST(ChunkFolderTest, ALinkOrAFolderOfSomeoneElseIsNeverUsed) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/elsewhere";
    QDir().mkpath(target);
    const QString link = dir.path() + "/link";
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(ChunkFolder(link).prepare());
    EXPECT_TRUE(ChunkFolder(dir.path() + "/fresh").prepare());
    EXPECT_TRUE(
        QFileInfo(ChunkFolder().path()).fileName().startsWith("penwick-transcribe-chunks-"));
}

// The shared chunk folder of earlier versions loses only chunk files older than the cut-off.
TEST(ChunkFolderTest, OnlyOldChunkFilesAreSwept) {
    QTemporaryDir dir;
    const ChunkFolder folder(dir.path());
    const QString old = dir.path() + "/chunk-0A1B2C3D-0000-4000-8000-000000000000-0.m4a";
    const QString recent = dir.path() + "/chunk-0A1B2C3D-0000-4000-8000-000000000000-1.m4a";
    const QString notes = dir.path() + "/notes.txt";
    for (const QString& path : {old, recent, notes}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    }
    const QStringList removed = folder.removeStaleChunks(QDateTime::currentDateTime().addDays(-1));
    EXPECT_EQ(removed, QStringList{QFileInfo(old).fileName()});
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(notes));
}

// After a rotation the recorder's duration starts from zero, so a stop right after it does not
// count the previous chunk twice.
TEST_F(TranscribeCoordinatorTest, AStopRightAfterARotationCountsEachSecondOnce) {
    coordinator.activate(&state);
    rig.speak(1);
    rig.scheduler.advanceSeconds(300);
    EXPECT_EQ(rig.capture.duration(), 0);
    rig.speak(1);
    rig.scheduler.advanceSeconds(0.01);
    state.stop(PWDictationStopMethod::stopButton);
    EXPECT_NEAR(double(coordinator.finalDurationMs()), 300010, 1);
    EXPECT_EQ(coordinator.finalChunkCount(), 2);
}

// The silence rule on the scheduler's clock: five seconds of quiet level updates make the state
// silent, one update at the threshold ends it.
TEST(TranscribeStateTest, SilenceRule) {
    LogCapture log;
    VirtualScheduler clock;
    TranscribeState state(clock);
    struct Step {
        double after;
        float level;
        bool silent;
    };
    const std::vector<Step> steps = {
        {1, 0.0F, false},   {2, 0.005F, false}, {1.5, 0.0F, false},
        {0.5, 0.0F, true},  {1, 0.0F, true},    {0.25, 0.01F, false},
        {4.5, 0.0F, false}, {0.5, 0.0F, true},  {0.25, std::nanf(""), false},
    };
    for (const Step& step : steps) {
        clock.advanceSeconds(step.after);
        state.setAmplitude(step.level);
        EXPECT_EQ(state.isSilent(), step.silent) << step.after << " " << step.level;
    }
    EXPECT_EQ(log.count("Transcribe: silence detected"), 2);
    EXPECT_EQ(log.count("Transcribe: speech resumed"), 2);
    state.setStatus(TranscribeStatus::failed("x"));
    EXPECT_FALSE(state.canRetryCompose());
    state.setReplyTranscriptSnapshot(QStringLiteral(" \n"));
    EXPECT_FALSE(state.canRetryCompose());
    state.setReplyTranscriptSnapshot(QStringLiteral("hi"));
    EXPECT_TRUE(state.canRetryCompose());
    EXPECT_EQ(stopMethodFromRawValue(""), std::nullopt);
    EXPECT_EQ(dismissMethodFromRawValue("escape"), PWDictationDismissMethod::escape);
}

// Without AI consent nothing records: the state asks for it; declining cancels the session with
// the consent gate as its phase, accepting records.
TEST_F(TranscribeCoordinatorTest, TheConsentGateWaitsForTheUsersAnswer) {
    int dismissed = 0;
    coordinator.onDismiss = [&dismissed] { ++dismissed; };
    rig.ai.setHasAcceptedAIConsent(false);
    coordinator.activate(&state);
    EXPECT_EQ(state.status().kind, TranscribeStatus::Kind::aiConsentRequired);
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::idle);
    state.acceptAIConsent();
    EXPECT_TRUE(rig.ai.hasAcceptedAIConsent());
    EXPECT_EQ(state.status().kind, TranscribeStatus::Kind::recording);
    EXPECT_EQ(rig.capture.status().kind, AudioCaptureStatus::Kind::recording);

    TranscribeState other(rig.scheduler);
    TranscribeCoordinator declined{
        {rig.ai, rig.capture, rig.transcription, rig.scheduler, rig.defaults, rig.chunkDir.path()}};
    declined.analyticsService = &rig.analytics.service;
    declined.onDismiss = [&dismissed] { ++dismissed; };
    rig.ai.setHasAcceptedAIConsent(false);
    declined.activate(&other);
    other.declineConsent();
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(declined.isDeactivated());
    const auto cancelled = rig.event("Dictation Cancelled");
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->value("phase").toString(), "consent_gate");
    EXPECT_EQ(cancelled->value("dismiss_method").toString(), "consent_declined");
    // The declined session did not take the recorder from the one that records.
    EXPECT_EQ(rig.capture.owner(), &coordinator);
}
