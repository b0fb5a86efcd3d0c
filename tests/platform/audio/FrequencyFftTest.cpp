#include "platform/audio/FrequencyFft.h"

#include <gtest/gtest.h>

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
