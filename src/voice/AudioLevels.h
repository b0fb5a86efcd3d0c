#pragma once

#include <QList>
#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace penwick {

class FrequencyFft;

// The recording screens' measurements of one block of mono samples: a loudness level and a
// 28-band logarithmic spectrum.
namespace AudioLevels {

constexpr int kBandCount = 28;
constexpr int kBlockFrames = 4096;

// RMS × 5, capped at 1: an RMS of 0.2 or more reads as full. 0 for an empty block.
float measureLevel(const float* samples, qsizetype frames);

// The elements of the magnitude array (lo to hi, both included) that band `band` averages at
// `sampleRate`; none when the band starts beyond the last element. The edges run from 20 Hz to
// 8 kHz at 400^(i/28) but are divided by sampleRate / 8192, so at 48 kHz the bands cover about
// 35 Hz to 16 kHz of the sound; neighbouring bands share their edge element.
std::optional<std::pair<int, int>> bandBounds(int band, float sampleRate);

// The 4096-point Hann window in its normalised form: 0.8165 × (1 − cos(2πn / 4096)).
const std::array<float, kBlockFrames>& window();

} // namespace AudioLevels

// Turns blocks into spectrum bands. The FFT is planned once, when the analyser is made, and kept
// for every later recording. analyze() may run on any one thread at a time per call.
class SpectrumAnalyzer {
public:
    SpectrumAnalyzer();
    ~SpectrumAnalyzer();

    // The 28 bands of a block, each 0 to 1: the mean magnitude of the band's elements / 15,
    // capped at 1. A block shorter than 4096 frames gives 28 zeros.
    QList<float> analyze(const float* samples, qsizetype frames, float sampleRate) const;

private:
    std::unique_ptr<FrequencyFft> m_fft;
};

} // namespace penwick
