#include "voice/AudioUploadNormalization.h"

#include "foundation/VirtualScheduler.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include "VoiceTestSupport.h"
#include "platform/audio/AudioTestSignals.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

TEST(AudioUploadNormalizationTest, RecordingsAbove48kHzBecome48kHzWithHalfTheFrames) {
    ScratchTempDir tmp;
    LogCapture log;
    const QByteArray source = encodeM4a(sine(96000, 96000, 1000, 0.5F), 96000);
    const QByteArray out = AudioUploadNormalization::normalizeForUploadNow(source);
    const Decoded decoded = decodeBytes(out);
    EXPECT_EQ(decoded.sampleRate, 48000);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_NEAR(double(decoded.samples.size()), 48000.0, 64.0);
    EXPECT_NEAR(rms(decoded.samples, 5000, 40000), 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_TRUE(log.contains(
        "Audio normalized for upload {outputBytes=" + QString::number(out.size()) +
        ", sourceBytes=" + QString::number(source.size()) + ", sourceSR=96000, targetSR=48000}"));
    EXPECT_TRUE(tmp.leftovers().isEmpty());
}

TEST(AudioUploadNormalizationTest, OtherRecordingsAndJunkComeBackUnchanged) {
    ScratchTempDir tmp;
    LogCapture log;
    for (int rate : {44100, 48000}) {
        const QByteArray source = encodeM4a(sine(rate / 2, rate, 440, 0.5F), rate);
        EXPECT_EQ(AudioUploadNormalization::normalizeForUploadNow(source), source) << rate;
    }
    EXPECT_FALSE(log.contains("Audio normalized for upload"));
    const QByteArray junk = QByteArray("no audio here ").repeated(100);
    EXPECT_EQ(AudioUploadNormalization::normalizeForUploadNow(junk), junk);
    EXPECT_TRUE(log.contains("Audio upload normalize failed — uploading original {bytes=1400, "
                             "error=Could not open the audio file"));
    EXPECT_TRUE(tmp.leftovers().isEmpty());
}

TEST(AudioUploadNormalizationTest, TheAsynchronousFormRunsOnItsWorkerAndOutlivesItsOwner) {
    VirtualScheduler scheduler;
    scheduler.setRunsWorkersInline(false);
    AudioUploadNormalizer normalize;
    {
        AudioUploadNormalization normalization(scheduler);
        normalize = normalization.normalizer();
    }
    const QByteArray source = encodeM4a(sine(9600, 96000, 1000, 0.5F), 96000);
    auto out = start(normalize(source));
    ASSERT_TRUE(scheduler.runPendingUntil([&] { return out->finished; }));
    ASSERT_TRUE(out->value);
    EXPECT_EQ(decodeBytes(*out->value).sampleRate, 48000);
}
