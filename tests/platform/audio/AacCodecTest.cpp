#include "platform/audio/AacFileEncoder.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/WavFile.h"

#include "platform/audio/AudioTestSignals.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

// The container keeps the true length: the frames that went in come back, no priming in front
// and no padding of the last packet behind, and a burst stays where it was.
TEST(AacCodecTest, AFileDecodesToTheFramesEncodedWithBurstsInPlace) {
    const std::vector<float> signal = bursts(48000, 48000, {20000}, 4000);
    const Decoded decoded = decodeBytes(encodeM4a(signal, 48000));
    EXPECT_EQ(decoded.sampleRate, 48000);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_EQ(decoded.length, 48000);
    ASSERT_EQ(decoded.samples.size(), 48000u);
    const auto onset = onsetAfter(decoded.samples, 0);
    ASSERT_TRUE(onset);
    // The tone's own first peak above 0.3 comes a few samples into the burst.
    EXPECT_NEAR(double(*onset), double(*onsetAfter(signal, 0)), 2.0);
    EXPECT_NEAR(rms(decoded.samples, 20500, 23500), 0.8 / std::sqrt(2.0), 0.03);
}

TEST(AacCodecTest, LengthsThatAreNoMultipleOfAPacketRoundTripAtEveryRate) {
    for (int rate : {16000, 44100, 48000, 96000}) {
        for (qint64 frames : {1LL, 1023LL, 1025LL, 4096LL * 3 + 7}) {
            const Decoded decoded = decodeBytes(encodeM4a(sine(frames, rate, 300, 0.5F), rate));
            EXPECT_EQ(decoded.sampleRate, rate);
            EXPECT_EQ(qint64(decoded.samples.size()), frames) << rate << " Hz, " << frames;
        }
    }
}

// Rates above what AAC takes are converted before encoding.
TEST(AacCodecTest, RatesTheEncoderDoesNotTakeAreConverted) {
    EXPECT_EQ(AacFileEncoder::encodedRateFor(192000), 96000);
    EXPECT_EQ(AacFileEncoder::encodedRateFor(47000), 48000);
    EXPECT_EQ(AacFileEncoder::encodedRateFor(44100), 44100);
    const Decoded decoded = decodeBytes(encodeM4a(sine(192000, 192000, 1000, 0.5F), 192000));
    EXPECT_EQ(decoded.sampleRate, 96000);
    EXPECT_NEAR(double(decoded.samples.size()), 96000.0, 64.0);
    EXPECT_NEAR(rms(decoded.samples, 10000, 80000), 0.5 / std::sqrt(2.0), 0.03);
}

TEST(AacCodecTest, WavFilesAreMixedToMonoAndReadAtTheirRate) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/tone.wav";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wavFileBytes(sine(22050, 22050, 500, 0.25F), 22050));
    file.close();
    AudioFileDecoder decoder(path);
    EXPECT_EQ(decoder.sampleRate(), 22050);
    std::vector<float> head(100);
    EXPECT_EQ(decoder.read(head.data(), 100), 100);
    EXPECT_EQ(decoder.skip(21900), 21900);
    EXPECT_EQ(decoder.read(head.data(), 100), 50) << "the rest";
    EXPECT_EQ(decoder.read(head.data(), 100), 0);
    EXPECT_EQ(decoder.position(), 22050);
}

TEST(AacCodecTest, BytesThatAreNoAudioFileAndUnwritablePathsFail) {
    EXPECT_THROW(decodeBytes(QByteArray("this is not audio at all, just text").repeated(50)),
                 AudioError);
    EXPECT_THROW(AacFileEncoder("/nonexistent-folder/x.m4a", 48000), AudioError);
    QTemporaryDir dir;
    AacFileEncoder encoder(dir.path() + "/x.m4a", 48000);
    encoder.finish();
    const float one = 0.0F;
    EXPECT_THROW(encoder.write(&one, 1), AudioError) << "a finished file takes nothing more";
}
