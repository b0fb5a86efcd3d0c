#include "voice/AudioLevels.h"

#include "platform/audio/FrequencyFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace penwick {

namespace AudioLevels {

float measureLevel(const float* samples, qsizetype frames) {
    if (!samples || frames <= 0) {
        return 0.0F;
    }
    float sum = 0.0F;
    for (qsizetype i = 0; i < frames; ++i) {
        sum += samples[i] * samples[i];
    }
    const float rms = std::sqrt(sum / float(frames));
    return std::min(rms * 5.0F, 1.0F);
}

std::optional<std::pair<int, int>> bandBounds(int band, float sampleRate) {
    const float binWidth = sampleRate / float(2 * kBlockFrames);
    const float low = 20.0F * std::pow(400.0F, float(band) / float(kBandCount)) / binWidth;
    const float high = 20.0F * std::pow(400.0F, float(band + 1) / float(kBandCount)) / binWidth;
    constexpr int kLast = kBlockFrames / 2 - 1;
    // Truncated toward zero; a value beyond int's range is clamped before the cast.
    const int lo = int(std::clamp(low, 0.0F, float(kLast + 1)));
    const int hi = int(std::min(high, float(kLast)));
    if (hi < lo) {
        return std::nullopt;
    }
    return std::pair{lo, hi};
}

const std::array<float, kBlockFrames>& window() {
    static const std::array<float, kBlockFrames> values = [] {
        std::array<float, kBlockFrames> w{};
        for (int n = 0; n < kBlockFrames; ++n) {
            w[std::size_t(n)] = 0.8165F * (1.0F - std::cos(2.0F * std::numbers::pi_v<float> *
                                                           float(n) / float(kBlockFrames)));
        }
        return w;
    }();
    return values;
}

} // namespace AudioLevels

SpectrumAnalyzer::SpectrumAnalyzer() : m_fft(std::make_unique<FrequencyFft>()) {}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

QList<float> SpectrumAnalyzer::analyze(const float* samples, qsizetype frames,
                                       float sampleRate) const {
    using namespace AudioLevels;
    QList<float> bands(kBandCount, 0.0F);
    if (!samples || frames < kBlockFrames || !(sampleRate > 0)) {
        return bands;
    }
    std::vector<float> windowed(kBlockFrames);
    const auto& w = window();
    for (int n = 0; n < kBlockFrames; ++n) {
        windowed[std::size_t(n)] = samples[n] * w[std::size_t(n)];
    }
    std::vector<float> mags(FrequencyFft::kBins);
    m_fft->magnitudes(windowed.data(), mags.data());
    for (int i = 0; i < kBandCount; ++i) {
        const auto bounds = bandBounds(i, sampleRate);
        if (!bounds) {
            continue;
        }
        float sum = 0.0F;
        for (int k = bounds->first; k <= bounds->second; ++k) {
            sum += mags[std::size_t(k)];
        }
        const float mean = sum / float(bounds->second - bounds->first + 1);
        bands[i] = std::min(mean / 15.0F, 1.0F);
    }
    return bands;
}

} // namespace penwick
