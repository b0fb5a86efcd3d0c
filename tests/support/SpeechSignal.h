#pragma once

// A speech-like test signal for the microphone tests: 120 Hz glottal pulses through three
// formants of the vocal tract, shaped into 4 Hz syllables that start at full strength (so each
// burst has a sharp onset), normalised to half of full scale.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace penwick::test {

inline std::vector<float> speechLikeSignal(int rate, double seconds) {
    // A two-pole resonator: one formant.
    struct Formant {
        Formant(double hz, double bandwidth, int rate) {
            const double r = std::exp(-std::numbers::pi * bandwidth / rate);
            a1 = 2 * r * std::cos(2 * std::numbers::pi * hz / rate);
            a2 = -r * r;
            gain = 1 - r;
        }
        double step(double x) {
            const double y = gain * x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
        double a1, a2, gain, y1 = 0, y2 = 0;
    };
    const auto frames = std::size_t(seconds * rate);
    Formant f1(700, 130, rate), f2(1220, 70, rate), f3(2600, 160, rate);
    std::vector<double> raw(frames);
    double peak = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double pulse = (i % std::size_t(rate / 120) == 0) ? 1.0 : 0.0;
        const double voiced = f1.step(pulse) + 0.6 * f2.step(pulse) + 0.3 * f3.step(pulse);
        const double t = double(i) / rate;
        raw[i] = voiced * (0.35 + 0.65 * std::fabs(std::cos(2 * std::numbers::pi * 2 * t)));
        peak = std::max(peak, std::fabs(raw[i]));
    }
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = peak > 0 ? float(0.5 * raw[i] / peak) : 0.0f;
    return out;
}

} // namespace penwick::test
