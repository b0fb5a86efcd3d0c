#include "platform/audio/FrequencyFft.h"
#include "platform/audio/FftModule.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

using namespace penwick;

namespace {

std::vector<float> mags(const std::vector<float>& in) {
    static const FrequencyFft fft;
    std::vector<float> out(FrequencyFft::kBins);
    fft.magnitudes(in.data(), out.data());
    return out;
}

} // namespace

// The packed real-FFT convention: twice the DFT's magnitude, DC and Nyquist sharing element 0.
TEST(FrequencyFftTest, MagnitudesAreTwiceTheDftWithDcAndNyquistInElementZero) {
    constexpr int N = FrequencyFft::kSize;
    std::vector<float> cosine(N);
    for (int n = 0; n < N; ++n) {
        cosine[std::size_t(n)] = 0.5F * float(std::cos(2 * std::numbers::pi * 100 * n / N));
    }
    const auto m = mags(cosine);
    // |X[100]| = 0.5 · N / 2.
    EXPECT_NEAR(m[100], 2 * 0.5 * N / 2, 0.05);
    EXPECT_NEAR(m[99], 0, 0.05);
    EXPECT_NEAR(m[0], 0, 0.05);

    std::vector<float> dcAndNyquist(N);
    for (int n = 0; n < N; ++n) {
        dcAndNyquist[std::size_t(n)] = 0.25F + ((n % 2) ? -0.5F : 0.5F);
    }
    // X[0] = 0.25 N, X[N/2] = 0.5 N.
    EXPECT_NEAR(mags(dcAndNyquist)[0], 2 * std::hypot(0.25 * N, 0.5 * N), 0.1);
}

TEST(FrequencyFftTest, PlansOnManyThreadsAtOnceAndExecutesConcurrently) {
    std::vector<std::thread> threads;
    std::vector<float> results(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &results] {
            FrequencyFft fft;
            std::vector<float> in(FrequencyFft::kSize, 1.0F), out(FrequencyFft::kBins);
            fft.magnitudes(in.data(), out.data());
            results[std::size_t(t)] = out[0];
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (float r : results) {
        EXPECT_FLOAT_EQ(r, 2.0F * FrequencyFft::kSize);
    }
}

TEST(FrequencyFftTest, TheProgramsLoaderOpensTheModuleAndWithoutItTheSpectrumIsFlat) {
    std::vector<float> in(FrequencyFft::kSize, 1.0F), out(FrequencyFft::kBins, -1.0F);
    ProgramModule<FftModule> beside(FrequencyFft::ModuleName,
                                    {QStringLiteral(PENWICK_PROGRAM_DIR)});
    const FrequencyFft opened(beside);
    ASSERT_TRUE(opened.isAvailable()) << opened.why().toStdString();
    opened.magnitudes(in.data(), out.data());
    EXPECT_FLOAT_EQ(out[0], 2.0F * FrequencyFft::kSize);

    const QTemporaryDir empty;
    ProgramModule<FftModule> missing(FrequencyFft::ModuleName, {empty.path()});
    const FrequencyFft flat(missing);
    EXPECT_FALSE(flat.isAvailable());
    EXPECT_EQ(flat.why(), QStringLiteral("penwick-fft.so is missing"));
    flat.magnitudes(in.data(), out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float m) { return m == 0.0F; }));
}
