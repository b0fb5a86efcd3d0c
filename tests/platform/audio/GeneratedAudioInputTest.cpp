#include "platform/audio/GeneratedAudioInput.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/WavFile.h"

#include "platform/audio/AudioTestSignals.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

TEST(GeneratedAudioInputTest, DeliversTheSignalInBlocksOnlyWhileRunning) {
    GeneratedAudioInput input(8000, [](qint64 frame, int) { return float(frame); });
    std::vector<float> got;
    input.deliver(10);
    EXPECT_EQ(input.position(), 0) << "not started";
    input.start(8000, [&](const float* s, qsizetype n) { got.insert(got.end(), s, s + n); });
    input.deliverFrames(10, 4);
    EXPECT_EQ(got, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    input.stop();
    input.deliver(5);
    EXPECT_EQ(got.size(), 10u);
    input.startFailure = "device busy";
    EXPECT_THROW(input.start(8000, {}), AudioError);
    EXPECT_FALSE(input.isRunning());
}

TEST(GeneratedAudioInputTest, PlaysAWavFileAtItsRateThenSilence) {
    QTemporaryDir dir;
    QFile file(dir.path() + "/a.wav");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wavFileBytes({0.5F, -0.5F, 0.25F}, 16000));
    file.close();
    GeneratedAudioInput input = GeneratedAudioInput::fromFile(file.fileName());
    EXPECT_EQ(input.preferredSampleRate(), 16000);
    std::vector<float> got;
    input.start(16000, [&](const float* s, qsizetype n) { got.insert(got.end(), s, s + n); });
    input.deliver(5);
    EXPECT_EQ(got, (std::vector<float>{0.5F, -0.5F, 0.25F, 0, 0}));
}
