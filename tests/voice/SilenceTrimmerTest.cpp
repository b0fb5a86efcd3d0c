#include "voice/SilenceTrimmer.h"

#include "platform/audio/AudioError.h"

#include "VoiceTestSupport.h"
#include "platform/audio/AudioTestSignals.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

using Region = SilenceTrimmer::FrameRegion;

// A log of `frames` in entries of `entryFrames`, quiet (0.01) inside the given spans and loud
// (0.5) elsewhere.
QList<AmplitudeEntry> logOf(qint64 frames, qint64 entryFrames, const QList<Region>& quiet) {
    QList<AmplitudeEntry> out;
    for (qint64 at = 0; at < frames; at += entryFrames) {
        const qint64 n = std::min(entryFrames, frames - at);
        bool isQuiet = false;
        for (const Region& r : quiet) {
            isQuiet = isQuiet || (at >= r.start && at < r.end);
        }
        out.append({at, n, isQuiet ? 0.01F : 0.5F});
    }
    return out;
}

SilenceTrimmer::Result trimWithDefaults(const QByteArray& audio, const QList<AmplitudeEntry>& log) {
    return SilenceTrimmer::trim(audio, log, 48000, 0.025F, 1.5, 0.4);
}

} // namespace

TEST(SilenceTrimmerTest, SilentRegionsNeedTheMinimumLengthAndAnEntryAtTheThresholdIsLoud) {
    const auto find = [](const QList<AmplitudeEntry>& log) {
        return SilenceTrimmer::findSilentRegions(log, 48000, 0.025F, 1.5);
    };
    // 72000 frames is 1.5 s.
    EXPECT_EQ(find({{0, 4800, 0.5F}, {4800, 72000, 0.0F}, {76800, 4800, 0.5F}}),
              (QList<Region>{{4800, 76800}}));
    EXPECT_TRUE(find({{0, 4800, 0.5F}, {4800, 71999, 0.0F}, {76799, 4800, 0.5F}}).isEmpty());
    EXPECT_TRUE(find({{0, 4800, 0.5F}, {4800, 80000, 0.025F}, {84800, 4800, 0.5F}}).isEmpty())
        << "the threshold itself is loud";
    EXPECT_EQ(find({{0, 4800, 0.5F}, {4800, 80000, 0.0249F}}), (QList<Region>{{4800, 84800}}))
        << "trailing silence ends at the end of the log";
    EXPECT_EQ(SilenceTrimmer::mergeRegions({{0, 10}, {10, 20}, {15, 18}, {21, 30}}),
              (QList<Region>{{0, 20}, {21, 30}}));
}

TEST(SilenceTrimmerTest, DegenerateLogsPassTheAudioThrough) {
    const QByteArray audio("not even audio");
    const auto empty = trimWithDefaults(audio, {});
    EXPECT_EQ(empty.data, audio);
    EXPECT_EQ(empty.originalFrames, 0);
    const auto noRate = SilenceTrimmer::trim(audio, logOf(96000, 4800, {}), 0, 0.025F, 1.5, 0.4);
    EXPECT_EQ(noRate.data, audio);
    const auto loud = trimWithDefaults(audio, logOf(96000, 4800, {}));
    EXPECT_EQ(loud.data, audio);
    EXPECT_EQ(loud.trimmedFrames, 96000);
    EXPECT_EQ(loud.originalFrames, 96000);
    const auto quiet = trimWithDefaults(audio, logOf(96000, 4800, {{0, 96000}}));
    EXPECT_EQ(quiet.data, audio);
    EXPECT_EQ(quiet.trimmedFrames, 0) << "nothing but silence";
    EXPECT_GE(quiet.processingTime, 0.0);
}

// Quiet from 96000 to 192000 between speech: kept up to 115200 and from 172800 on; the burst
// after the pause moves earlier by exactly the 57600 frames removed. Leading and trailing silence
// are cut down to their 0.4 s paddings.
TEST(SilenceTrimmerTest, PausesAreCutToTheirPaddingsAndLaterSpeechMovesByTheFramesRemoved) {
    ScratchTempDir tmp;
    EXPECT_EQ(SilenceTrimmer::keptRegions({{96000, 192000}}, 240000, 19200),
              (QList<Region>{{0, 115200}, {172800, 240000}}));
    const std::vector<float> signal = bursts(240000, 48000, {0, 200000}, 96000);
    const auto result =
        trimWithDefaults(encodeM4a(signal, 48000), logOf(240000, 4800, {{96000, 192000}}));
    EXPECT_EQ(result.originalFrames, 240000);
    EXPECT_EQ(result.trimmedFrames, 115200 + 67200);
    const Decoded decoded = decodeBytes(result.data);
    ASSERT_EQ(qint64(decoded.samples.size()), result.trimmedFrames);
    const auto onset = onsetAfter(decoded.samples, 115200);
    ASSERT_TRUE(onset);
    EXPECT_NEAR(double(*onset), double(*onsetAfter(signal, 192000)) - 57600, 2.0);

    // 2 s of silence before and after 1 s of speech.
    const std::vector<float> framed = bursts(240000, 48000, {96000}, 48000);
    const auto edges = trimWithDefaults(encodeM4a(framed, 48000),
                                        logOf(240000, 4800, {{0, 96000}, {144000, 240000}}));
    EXPECT_EQ(edges.trimmedFrames, 19200 + 48000 + 19200);
    const Decoded cut = decodeBytes(edges.data);
    EXPECT_EQ(qint64(cut.samples.size()), edges.trimmedFrames);
    EXPECT_NEAR(double(*onsetAfter(cut.samples, 0)), double(*onsetAfter(framed, 0)) - 76800, 2.0);
    EXPECT_TRUE(tmp.leftovers().isEmpty());
}

// A log may count frames the file never yields: the copy stops at what the file holds instead of
// waiting for frames that never come.
TEST(SilenceTrimmerTest, RegionsBeyondTheFileAreClampedToWhatItHolds) {
    ScratchTempDir tmp;
    const std::vector<float> signal = bursts(100000, 48000, {0}, 100000);
    const auto result =
        trimWithDefaults(encodeM4a(signal, 48000), logOf(240000, 4800, {{96000, 192000}}));
    EXPECT_EQ(result.trimmedFrames, 100000);
    EXPECT_EQ(qint64(decodeBytes(result.data).samples.size()), 100000);
    EXPECT_TRUE(tmp.leftovers().isEmpty());
}

TEST(SilenceTrimmerTest, ARewriteThatFailsThrowsAndLeavesNoScratchFile) {
    ScratchTempDir tmp;
    EXPECT_THROW(trimWithDefaults(QByteArray(5000, 'x'), logOf(240000, 4800, {{96000, 192000}})),
                 AudioError);
    EXPECT_TRUE(tmp.leftovers().isEmpty());
}
