#include "voice/AudioCaptureService.h"

#include "foundation/VirtualScheduler.h"
#include "platform/audio/AacFileEncoder.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/GeneratedAudioInput.h"
#include "support/LogCapture.h"

#include "platform/audio/AudioTestSignals.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// Writes through to a real file until `failAfterWrites` writes, then fails like a full disk.
class FlakyEncoder final : public AudioEncoder {
public:
    FlakyEncoder(const QString& path, int rate, int failAfterWrites, bool failFinish)
        : m_real(path, rate), m_left(failAfterWrites), m_failFinish(failFinish) {}
    void write(const float* samples, qsizetype frames) override {
        if (m_left-- <= 0) {
            throw AudioError(AudioError::encodeFailed, "No space left on device");
        }
        m_real.write(samples, frames);
    }
    void finish() override {
        if (m_failFinish) {
            throw AudioError(AudioError::encodeFailed, "Could not finish the audio file");
        }
        m_real.finish();
    }

private:
    AacFileEncoder m_real;
    int m_left;
    bool m_failFinish;
};

class AudioCaptureServiceTest : public ::testing::Test {
protected:
    AudioCaptureServiceTest() {
        QObject::connect(&service, &AudioCaptureService::statusChanged, &service,
                         [this] { statuses.append(service.status().description()); });
    }

    QStringList filesLeft() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    void useEncoder(int failAfterWrites, bool failFinish = false) {
        encoderFactory = [=](const QString& path, int rate) -> std::unique_ptr<AudioEncoder> {
            return std::make_unique<FlakyEncoder>(path, rate, failAfterWrites, failFinish);
        };
    }

    LogCapture log;
    VirtualScheduler scheduler;
    QTemporaryDir folder;
    GeneratedAudioInput input{48000, [](qint64 frame, int rate) {
                                  return 0.5F *
                                         float(std::sin(2 * 3.14159265 * 440 * frame / rate));
                              }};
    AudioCaptureService::EncoderFactory encoderFactory;
    AudioCaptureService service{
        {input, scheduler,
         [this](const QString& path, int rate) -> std::unique_ptr<AudioEncoder> {
             if (encoderFactory) {
                 return encoderFactory(path, rate);
             }
             return std::make_unique<AacFileEncoder>(path, rate);
         },
         folder.path()}};
    QStringList statuses;
    int owner1 = 0;
    int owner2 = 0;
    const void* const a = &owner1;
    const void* const b = &owner2;
};

} // namespace

// Blocks of any length are gathered into 4096-frame blocks; the short rest is logged at the stop;
// the file holds exactly the logged frames and is gone once its bytes are handed back.
TEST_F(AudioCaptureServiceTest, ARecordingDecodesToTheFramesOfItsContiguousLog) {
    service.startCapture(a);
    EXPECT_EQ(service.status(), AudioCaptureStatus::recording());
    EXPECT_EQ(service.recordingSampleRate(), 48000.0);
    EXPECT_EQ(filesLeft().size(), 1);
    EXPECT_TRUE(service.outputPath().endsWith(".m4a"));
    input.deliverFrames(10000, 1000);
    scheduler.advanceSeconds(0.35);
    EXPECT_NEAR(service.amplitude(), 1.0F, 1e-6) << "RMS 0.354 reads as full";
    EXPECT_EQ(service.peakAmplitude(), service.amplitude());
    const QList<float> bands = service.fftMagnitudes();
    EXPECT_GT(*std::max_element(bands.begin(), bands.end()), 0.0F);
    EXPECT_NEAR(service.duration(), 0.3, 1e-9);

    QSignalSpy logChanged(&service, &AudioCaptureService::lastAmplitudeLogChanged);
    const QByteArray bytes = service.stopCapture(a);
    EXPECT_EQ(logChanged.count(), 1);
    const QList<AmplitudeEntry> expected{{0, 4096, 1.0F}, {4096, 4096, 1.0F}, {8192, 1808, 1.0F}};
    ASSERT_EQ(service.lastAmplitudeLog().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(service.lastAmplitudeLog()[i].frameOffset, expected[i].frameOffset);
        EXPECT_EQ(service.lastAmplitudeLog()[i].frameCount, expected[i].frameCount);
    }
    const Decoded decoded = decodeBytes(bytes);
    EXPECT_EQ(decoded.sampleRate, 48000);
    EXPECT_EQ(decoded.samples.size(), 10000u);
    EXPECT_NEAR(rms(decoded.samples, 2000, 8000), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_TRUE(filesLeft().isEmpty());
    EXPECT_TRUE(service.outputPath().isEmpty());
    EXPECT_EQ(service.status(), AudioCaptureStatus::idle());
    EXPECT_EQ(service.amplitude(), 0.0F);
    EXPECT_EQ(service.peakAmplitude(), 0.0F);
    EXPECT_EQ(service.fftMagnitudes(), QList<float>(28, 0.0F));
    EXPECT_NEAR(service.duration(), 0.3, 1e-9) << "the last tick's value stays";
    EXPECT_FALSE(input.isRunning());
    EXPECT_TRUE(log.contains("Audio capture started {channels=1, sampleRate=48000}"));
    EXPECT_TRUE(log.contains("Audio capture stopped {amplitudeEntries=3, bytes=" +
                             QString::number(bytes.size()) + ", duration=0.3}"));

    // A second recording starts its log at frame 0 again in a new file.
    service.startCapture(b);
    input.deliverFrames(4096, 4096);
    service.stopCapture(b);
    ASSERT_EQ(service.lastAmplitudeLog().size(), 1);
    EXPECT_EQ(service.lastAmplitudeLog()[0].frameOffset, 0);
}

// Two front ends never share a recording: a second start is refused, and only the owner stops
// or cancels.
TEST_F(AudioCaptureServiceTest, ASecondStartIsBusyAndOnlyTheOwnerStopsOrCancels) {
    service.startCapture(a);
    input.deliverFrames(8192, 4096);
    try {
        service.startCapture(b);
        FAIL() << "a second start must not pass as started";
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Kind::busy);
    }
    EXPECT_TRUE(log.contains("AudioCaptureService: startCapture called while status=recording"));
    EXPECT_EQ(input.startCount, 1);

    service.cancelCapture(b);
    EXPECT_EQ(service.status(), AudioCaptureStatus::recording()) << "not b's to cancel";
    EXPECT_TRUE(input.isRunning());
    try {
        service.stopCapture(b);
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Kind::busy);
    }
    EXPECT_EQ(service.status(), AudioCaptureStatus::recording());
    EXPECT_EQ(decodeBytes(service.stopCapture(a)).samples.size(), 8192u);

    try {
        service.stopCapture(a);
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Kind::notRecording);
        EXPECT_EQ(e.userMessage(), "Not currently recording");
    }
}

TEST_F(AudioCaptureServiceTest, AStartThatFailsLeavesNoFileAndStaysIdle) {
    input.startFailure = "The audio input did not start";
    EXPECT_THROW(service.startCapture(a), AudioError);
    EXPECT_EQ(service.status(), AudioCaptureStatus::idle());
    EXPECT_TRUE(filesLeft().isEmpty());
    EXPECT_TRUE(service.outputPath().isEmpty());
    EXPECT_TRUE(statuses.isEmpty());
    // Nothing of the failed start leaks into the next one.
    service.startCapture(b);
    input.deliverFrames(5000, 5000);
    EXPECT_EQ(decodeBytes(service.stopCapture(b)).samples.size(), 5000u);
    EXPECT_TRUE(filesLeft().isEmpty());
}

// A write error ends the recording at once instead of leaving a file that later reads as no
// speech; the owner's stop reports it, and only a cancel leaves the failed state.
TEST_F(AudioCaptureServiceTest, AnEncoderFailureEndsTheRecordingWithEncodingFailed) {
    useEncoder(1);
    service.startCapture(a);
    input.deliverFrames(4096 * 3, 4096);
    scheduler.runPending();
    EXPECT_EQ(service.status().kind, AudioCaptureStatus::Kind::failed);
    EXPECT_EQ(service.status().message, "Audio encoding failed: No space left on device");
    EXPECT_FALSE(input.isRunning());
    EXPECT_TRUE(filesLeft().isEmpty());
    try {
        service.stopCapture(a);
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Kind::encodingFailed);
        EXPECT_EQ(e.userMessage(), "Audio encoding failed: No space left on device");
    }
    EXPECT_THROW(service.startCapture(a), AudioCaptureError) << "failed until cancelled";
    service.cancelCapture(a);
    EXPECT_EQ(service.status(), AudioCaptureStatus::idle());

    // A file that cannot be completed fails the stop the same way.
    useEncoder(100, true);
    service.startCapture(a);
    input.deliverFrames(4096, 4096);
    try {
        service.stopCapture(a);
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Kind::encodingFailed);
    }
    EXPECT_EQ(service.status().kind, AudioCaptureStatus::Kind::failed);
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(AudioCaptureServiceTest, FileCreationFailureFailsTheStartWithItsMessage) {
    encoderFactory = [](const QString&, int) -> std::unique_ptr<AudioEncoder> {
        throw AudioError(AudioError::encodeFailed, "Read-only file system");
    };
    try {
        service.startCapture(a);
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Kind::encodingFailed);
    }
    EXPECT_EQ(service.status(),
              AudioCaptureStatus::failed("Failed to create output file: Read-only file system"));
    EXPECT_FALSE(input.isRunning());
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(AudioCaptureServiceTest, WithoutAMicrophoneTheStartFailsUntilCancelled) {
    input.deviceAvailable = false;
    try {
        service.startCapture(a);
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Kind::noInputDevice);
        EXPECT_EQ(e.userMessage(), "No microphone found");
    }
    EXPECT_EQ(service.status(), AudioCaptureStatus::failed("No audio input device available"));
    EXPECT_EQ(service.status().description(), "failed(\"No audio input device available\")");
    EXPECT_TRUE(log.contains("No audio input device detected — skipping capture"));
    input.deviceAvailable = true;
    EXPECT_THROW(service.startCapture(a), AudioCaptureError);
    service.cancelCapture(b);
    EXPECT_EQ(service.status(), AudioCaptureStatus::idle())
        << "a failed state is anyone's to clear";

    input.sampleRate = 0;
    input.deviceAvailable = true;
    try {
        service.startCapture(a);
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Kind::formatError);
    }
    EXPECT_TRUE(log.contains("Audio input format invalid {channels=1, sampleRate=0.0}"));
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(AudioCaptureServiceTest, ADeviceChangeEndsARecordingAndOnlyResetsWhenIdle) {
    service.prewarm();
    input.changeDevices();
    scheduler.runPending();
    EXPECT_TRUE(log.contains("Device changed while idle — engine reset"));
    EXPECT_FALSE(service.isPrewarmed());
    EXPECT_EQ(service.status(), AudioCaptureStatus::idle());

    service.startCapture(a);
    input.deliverFrames(4096, 4096);
    input.changeDevices();
    scheduler.runPending();
    EXPECT_EQ(service.status(),
              AudioCaptureStatus::failed("Audio device changed. Please try again."));
    EXPECT_TRUE(log.contains("Audio device configuration changed {status=recording}"));
    EXPECT_FALSE(input.isRunning());
    EXPECT_TRUE(filesLeft().isEmpty());
    EXPECT_TRUE(service.lastAmplitudeLog().isEmpty());
    service.cancelCapture(a);
    EXPECT_EQ(service.status(), AudioCaptureStatus::idle());
}

TEST_F(AudioCaptureServiceTest, TheCapCallbackRunsAtEveryTickFromTheCapOnUntilStopped) {
    QList<double> calls;
    service.setMaxDuration(1);
    service.startCapture(a);
    service.setOnMaxDurationReached([&] { calls.append(service.duration()); });
    scheduler.advanceSeconds(1.25);
    ASSERT_EQ(calls.size(), 3);
    EXPECT_NEAR(calls[0], 1.0, 1e-9);
    EXPECT_NEAR(calls[2], 1.2, 1e-9);
    service.stopCapture(a);
    scheduler.advanceSeconds(1);
    EXPECT_EQ(calls.size(), 3);
    // Cleared by the stop: the next recording runs without it.
    service.startCapture(a);
    scheduler.advanceSeconds(1.5);
    EXPECT_EQ(calls.size(), 3);
    service.cancelCapture(a);
    EXPECT_EQ(service.duration(), 0.0);
    EXPECT_TRUE(log.contains("Audio capture cancelled"));
}

// Levels computed for a recording that has ended never show in the next one.
TEST_F(AudioCaptureServiceTest, LateResultsOfAnEarlierRecordingAreDropped) {
    service.startCapture(a);
    input.deliverFrames(4096, 4096);
    service.cancelCapture(a);
    input.signal = [](qint64, int) { return 0.0F; };
    service.startCapture(a);
    scheduler.runPending();
    EXPECT_EQ(service.amplitude(), 0.0F);
    EXPECT_EQ(service.peakAmplitude(), 0.0F);
    input.signal = [](qint64, int) { return 0.04F; };
    input.deliverFrames(4096, 4096);
    scheduler.runPending();
    EXPECT_NEAR(service.amplitude(), 0.2F, 1e-5);
    service.cancelCapture(a);
}

TEST_F(AudioCaptureServiceTest, PrewarmLooksTheDeviceUpOnceWithoutOpeningAStream) {
    service.prewarm();
    service.prewarm();
    EXPECT_EQ(input.prewarmCount, 1);
    EXPECT_EQ(input.startCount, 0);
    EXPECT_EQ(log.count("AudioCaptureService: pre-warmed"), 1);
}

// The app's road: encoding and analysis on worker threads of their own, results handed back to
// the scheduler's thread.
TEST(AudioCaptureThreadsTest, WorkersOnTheirOwnThreadsPublishAndReportEncoderFailures) {
    VirtualScheduler scheduler;
    scheduler.setRunsWorkersInline(false);
    QTemporaryDir folder;
    GeneratedAudioInput input(16000, [](qint64 frame, int) { return (frame % 2) ? 0.1F : -0.1F; });
    int failAfter = 1000;
    AudioCaptureService service(
        {input, scheduler,
         [&](const QString& path, int rate) -> std::unique_ptr<AudioEncoder> {
             return std::make_unique<FlakyEncoder>(path, rate, failAfter, false);
         },
         folder.path()});
    int owner = 0;
    service.startCapture(&owner);
    input.deliverFrames(16000, 1600);
    ASSERT_TRUE(scheduler.runPendingUntil([&] { return service.amplitude() > 0; }));
    EXPECT_NEAR(service.amplitude(), 0.5F, 1e-5);
    EXPECT_EQ(decodeBytes(service.stopCapture(&owner)).samples.size(), 16000u);

    failAfter = 2;
    service.startCapture(&owner);
    input.deliverFrames(4096 * 4, 4096);
    ASSERT_TRUE(scheduler.runPendingUntil(
        [&] { return service.status().kind == AudioCaptureStatus::Kind::failed; }));
    EXPECT_EQ(service.status().message, "Audio encoding failed: No space left on device");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// Analysis results still queued when the recorder goes are dropped without touching it.
TEST(AudioCaptureThreadsTest, ResultsQueuedForARecorderThatIsGoneAreDropped) {
    VirtualScheduler scheduler;
    QTemporaryDir folder;
    GeneratedAudioInput input(48000, [](qint64, int) { return 0.1F; });
    {
        AudioCaptureService service({input, scheduler, {}, folder.path()});
        int owner = 0;
        service.startCapture(&owner);
        input.deliverFrames(4096 * 3, 4096);
        EXPECT_GT(scheduler.pendingCount(), 0u);
    }
    scheduler.runUntilIdle();
    EXPECT_FALSE(input.isRunning());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}
