#include "voice/AudioLevels.h"

#include "platform/audio/AudioTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace penwick;
using namespace penwick::test;

namespace {

using Bounds = std::optional<std::pair<int, int>>;
Bounds b(int lo, int hi) {
    return std::pair{lo, hi};
}

} // namespace

// Bands 0, 1, 13 and 24 to 27 at the four rates recordings come in.
TEST(AudioLevelsTest, BandBoundsAtTheUsualRates) {
    struct Row {
        float rate;
        std::array<Bounds, 7> bands;
    };
    const std::array<int, 7> index{0, 1, 13, 24, 25, 26, 27};
    const std::array<Row, 4> table{{
        {48000,
         {b(3, 4), b(4, 5), b(55, 68), b(580, 718), b(718, 889), b(889, 1102), b(1102, 1365)}},
        {44100,
         {b(3, 4), b(4, 5), b(59, 74), b(631, 782), b(782, 968), b(968, 1199), b(1199, 1486)}},
        {24000,
         {b(6, 8), b(8, 10), b(110, 136), b(1160, 1437), b(1437, 1779), b(1779, 2047),
          std::nullopt}},
        {16000,
         {b(10, 12), b(12, 15), b(165, 204), b(1740, 2047), std::nullopt, std::nullopt,
          std::nullopt}},
    }};
    for (const Row& row : table) {
        for (std::size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(AudioLevels::bandBounds(index[i], row.rate), row.bands[i])
                << row.rate << " Hz, band " << index[i];
        }
        // Neighbours share their edge element while both are in range.
        for (int i = 0; i + 1 < AudioLevels::kBandCount; ++i) {
            const auto here = AudioLevels::bandBounds(i, row.rate);
            const auto next = AudioLevels::bandBounds(i + 1, row.rate);
            if (here && next) {
                EXPECT_EQ(here->second, next->first);
            }
        }
    }
}

TEST(AudioLevelsTest, LevelIsFiveTimesTheRmsCappedAtOne) {
    const std::vector<float> silent(4096, 0.0F);
    EXPECT_EQ(AudioLevels::measureLevel(silent.data(), 4096), 0.0F);
    const auto full = sine(4800, 48000, 1000, 1.0F);
    EXPECT_EQ(AudioLevels::measureLevel(full.data(), 4800), 1.0F);
    const std::vector<float> tenth(4096, 0.1F);
    EXPECT_NEAR(AudioLevels::measureLevel(tenth.data(), 4096), 0.5F, 1e-5);
    const std::vector<float> fifth(100, -0.2F);
    EXPECT_NEAR(AudioLevels::measureLevel(fifth.data(), 100), 1.0F, 1e-5);
    EXPECT_EQ(AudioLevels::measureLevel(nullptr, 10), 0.0F);
    EXPECT_EQ(AudioLevels::measureLevel(tenth.data(), 0), 0.0F);
}

// A tone lands in the band whose elements hold its frequency; silence and short blocks give
// nothing; a loud band saturates at 1.
TEST(AudioLevelsTest, SpectrumPutsASineInItsBand) {
    const SpectrumAnalyzer analyzer;
    for (float rate : {16000.0F, 48000.0F}) {
        const double hz = 1000;
        const auto bands = analyzer.analyze(sine(4096, int(rate), hz, 0.01F).data(), 4096, rate);
        ASSERT_EQ(bands.size(), 28);
        const int element = int(std::lround(hz * 4096 / rate));
        int expected = -1;
        for (int i = 0; i < 28 && expected < 0; ++i) {
            const auto bounds = AudioLevels::bandBounds(i, rate);
            if (bounds && bounds->first <= element && element <= bounds->second) {
                expected = i;
            }
        }
        const auto loudest = std::max_element(bands.begin(), bands.end()) - bands.begin();
        EXPECT_EQ(loudest, expected) << rate;
        EXPECT_GT(bands[expected], 0.0F);
        EXPECT_LT(bands[expected], 1.0F);
    }
    const auto saturated = analyzer.analyze(sine(4096, 48000, 1000, 1.0F).data(), 4096, 48000);
    EXPECT_EQ(*std::max_element(saturated.begin(), saturated.end()), 1.0F);
    const std::vector<float> silent(4096, 0.0F);
    EXPECT_EQ(analyzer.analyze(silent.data(), 4096, 48000), QList<float>(28, 0.0F));
    const auto shortBlock = sine(4095, 48000, 1000, 1.0F);
    EXPECT_EQ(analyzer.analyze(shortBlock.data(), 4095, 48000), QList<float>(28, 0.0F));
    // At 16 kHz the top three bands start beyond the last element.
    const auto high = analyzer.analyze(sine(4096, 16000, 7900, 1.0F).data(), 4096, 16000);
    EXPECT_EQ(high[25], 0.0F);
    EXPECT_EQ(high[27], 0.0F);
    EXPECT_GT(high[24], 0.0F);
}

TEST(AudioLevelsTest, WindowIsTheNormalisedHann) {
    const auto& w = AudioLevels::window();
    EXPECT_FLOAT_EQ(w[0], 0.0F);
    EXPECT_NEAR(w[2048], 2 * 0.8165F, 1e-6);
    EXPECT_NEAR(w[1024], 0.8165F, 1e-5);
}
