// Records through the desktop road, Qt Multimedia over PulseAudio, from a private PulseAudio
// server whose only source is a pipe this test feeds with a generated speech-like signal. The
// server lives in a private runtime folder and speaks only on its own socket, so it disturbs no
// other server or suite; it runs as root too.

#include "foundation/QtScheduler.h"
#include "platform/audio/media/QtAudioInput.h"
#include "voice/AudioCaptureService.h"
#include "voice/SilenceTrimmer.h"

#include "platform/audio/AudioTestSignals.h"
#include "support/SpeechSignal.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <numbers>
#include <thread>
#include <unistd.h>

using namespace penwick;
using namespace penwick::test;

namespace {

constexpr int kRate = 48000;

std::vector<float> speech(double secondsLong) {
    return speechLikeSignal(kRate, secondsLong);
}

void append(std::vector<float>& to, const std::vector<float>& part) {
    to.insert(to.end(), part.begin(), part.end());
}

class PulseCaptureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) {
            return;
        }
        runtime = new QTemporaryDir();
        const QString dir = runtime->path();
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile script(dir + "/server.pa");
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1/native "
                                    "auth-anonymous=1\n"
                                    "load-module module-pipe-source source_name=penwick_test "
                                    "file=%1/source.fifo format=float32le rate=%2 channels=1\n"
                                    "set-default-source penwick_test\n")
                         .arg(dir)
                         .arg(kRate)
                         .toUtf8());
        script.close();
        server = new QProcess();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                 "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
            env.insert(name, dir);
        }
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        server->setProcessEnvironment(env);
        server->setProcessChannelMode(QProcess::MergedChannels);
        server->start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1",
                                     "--use-pid-file=no", "--disable-shm=yes", "--system=no",
                                     "--log-target=stderr", "-F", dir + "/server.pa"});
        const bool up = QTest::qWaitFor(
            [&] { return QFile::exists(dir + "/native") && QFile::exists(dir + "/source.fifo"); },
            15000);
        if (!up) {
            serverLog = server->readAll();
            return;
        }
        // The client side, as the app runs it (Qt's FFmpeg media backend): this server, found
        // only by its socket.
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        qputenv("PULSE_SERVER", ("unix:" + dir + "/native").toUtf8());
        qputenv("PULSE_RUNTIME_PATH", dir.toUtf8());
        qunsetenv("PULSE_COOKIE");
    }
    static void TearDownTestSuite() {
        if (server) {
            server->terminate();
            if (!server->waitForFinished(5000)) {
                server->kill();
                server->waitForFinished(5000);
            }
        }
        delete server;
        server = nullptr;
        delete runtime;
        runtime = nullptr;
    }
    void SetUp() override {
        if (!runtime) {
            GTEST_SKIP() << "pulseaudio is not installed";
        }
        ASSERT_TRUE(QFile::exists(runtime->path() + "/native"))
            << "the private PulseAudio did not start:\n"
            << serverLog.toStdString();
    }

    static inline QTemporaryDir* runtime = nullptr;
    static inline QProcess* server = nullptr;
    static inline QByteArray serverLog;
};

} // namespace

// Microphone to file: the M4A decodes to exactly the logged frames, each burst after a pause
// starts in the decoded audio where the log says speech resumed, and the trimmer then cuts each
// pause down to its paddings and moves the later speech by exactly the frames removed.
TEST_F(PulseCaptureTest, ARealRecordingMatchesItsLogAndTrimsAtIt) {
    std::vector<float> signal;
    append(signal, sine(kRate / 2, kRate, 440, 0.5F));
    append(signal, speech(1.0));
    append(signal, std::vector<float>(2 * kRate, 0.0F));
    append(signal, speech(1.5));
    append(signal, std::vector<float>(2 * kRate, 0.0F));
    append(signal, speech(1.0));
    append(signal, std::vector<float>(kRate, 0.0F));

    QtAudioInput input;
    ASSERT_TRUE(input.hasInputDevice());
    ASSERT_EQ(input.preferredSampleRate(), kRate);
    QTemporaryDir folder;
    AudioCaptureService service({input, QtScheduler::main(), {}, folder.path()});
    int owner = 0;
    service.setMaxDuration(600);
    service.startCapture(&owner);

    // Half a second more than waited for: the server and the recorder hold back part of a block.
    std::vector<float> fed = signal;
    append(fed, std::vector<float>(kRate / 2, 0.0F));
    std::atomic<bool> written = false;
    std::thread feeder([&] {
        const int fd = ::open((runtime->path() + "/source.fifo").toUtf8().constData(), O_WRONLY);
        if (fd >= 0) {
            const char* bytes = reinterpret_cast<const char*>(fed.data());
            std::size_t left = fed.size() * sizeof(float);
            while (left > 0) {
                const ssize_t n = ::write(fd, bytes, left);
                if (n <= 0) {
                    break;
                }
                bytes += n;
                left -= std::size_t(n);
            }
            ::close(fd);
        }
        written = true;
    });
    const bool recorded = QTest::qWaitFor(
        [&] { return written && service.framesRecorded() >= qint64(signal.size()); }, 60000);
    feeder.join();
    ASSERT_TRUE(recorded) << "frames recorded: " << service.framesRecorded();
    const QByteArray bytes = service.stopCapture(&owner);
    const QList<AmplitudeEntry> log = service.lastAmplitudeLog();

    const Decoded decoded = decodeBytes(bytes);
    qint64 logged = 0;
    for (const AmplitudeEntry& e : log) {
        EXPECT_EQ(e.frameOffset, logged);
        logged += e.frameCount;
    }
    EXPECT_EQ(decoded.sampleRate, kRate);
    ASSERT_EQ(qint64(decoded.samples.size()), logged);

    // The sine: a 0.5 sine reads RMS 0.354.
    const auto first = std::find_if(log.begin(), log.end(),
                                    [](const AmplitudeEntry& e) { return e.amplitude >= 0.025F; });
    ASSERT_NE(first, log.end());
    const auto sineOnset = onsetAfter(decoded.samples, first->frameOffset - 4096, 0.3F);
    ASSERT_TRUE(sineOnset);
    EXPECT_NEAR(rms(decoded.samples, *sineOnset + 2000, *sineOnset + 16000), 0.354, 0.01);

    // Speech resumes after each pause where the log says.
    const QList<SilenceTrimmer::FrameRegion> silent =
        SilenceTrimmer::findSilentRegions(log, kRate, 0.025F, 1.5);
    QList<SilenceTrimmer::FrameRegion> pauses;
    for (const auto& region : silent) {
        if (region.start > 0 && region.end < logged) {
            pauses.append(region);
        }
    }
    ASSERT_EQ(pauses.size(), 2);
    QList<qint64> onsets;
    for (const auto& pause : pauses) {
        EXPECT_NEAR(double(pause.end - pause.start), 2.0 * kRate, 4096 * 1.5);
        const auto onset = onsetAfter(decoded.samples, pause.start + 4096, 0.05F);
        ASSERT_TRUE(onset);
        // In the block whose level ended the pause.
        EXPECT_GE(*onset, pause.end - 4096);
        EXPECT_LT(*onset, pause.end + 4096);
        onsets.append(*onset);
    }

    const auto trimmed = SilenceTrimmer::trim(bytes, log, kRate, 0.025F, 1.5, 0.4);
    const qint64 padding = qint64(0.4 * kRate);
    const auto kept = SilenceTrimmer::keptRegions(silent, logged, padding);
    qint64 keptFrames = 0;
    for (const auto& region : kept) {
        keptFrames += region.end - region.start;
    }
    EXPECT_EQ(trimmed.trimmedFrames, keptFrames);
    const Decoded cut = decodeBytes(trimmed.data);
    ASSERT_EQ(qint64(cut.samples.size()), keptFrames);
    // Frames cut out before `frame`: everything outside the kept regions that lies before it.
    auto removedBefore = [&](qint64 frame) {
        qint64 removed = 0;
        qint64 cursor = 0;
        for (const auto& region : kept) {
            if (region.start >= frame) {
                break;
            }
            removed += region.start - cursor;
            cursor = region.end;
        }
        return removed;
    };
    const qint64 leading =
        silent.first().start == 0 ? std::max<qint64>(silent.first().end - padding, 0) : 0;
    EXPECT_EQ(removedBefore(onsets[0]), leading + (pauses[0].end - pauses[0].start) - 2 * padding)
        << "the first pause keeps its two paddings";
    EXPECT_EQ(removedBefore(onsets[1]) - removedBefore(onsets[0]),
              (pauses[1].end - pauses[1].start) - 2 * padding)
        << "so does the second";
    for (int i = 0; i < 2; ++i) {
        const qint64 removed = removedBefore(onsets[i]);
        const auto moved = onsetAfter(cut.samples, onsets[i] - removed - 2048, 0.05F);
        ASSERT_TRUE(moved);
        EXPECT_NEAR(double(*moved), double(onsets[i] - removed), 8.0) << "burst " << i;
    }
}
