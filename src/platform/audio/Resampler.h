#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace penwick {

class SampleRateConversion;

// Converts a stream of mono 32-bit float samples from one rate to another (libswresample, in the
// audio codec module). Not thread-safe; one stream per object.
class Resampler {
public:
    // Throws AudioError when the conversion cannot be set up.
    Resampler(int inputRate, int outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // The converted samples of `frames` more input samples; may hold fewer than the rate ratio
    // suggests while the filter fills. Throws AudioError.
    std::vector<float> process(const float* samples, qsizetype frames);
    // What the filter still holds, at the end of the stream.
    std::vector<float> flush();

    int inputRate() const { return m_inputRate; }
    int outputRate() const { return m_outputRate; }

private:
    int m_inputRate;
    int m_outputRate;
    std::unique_ptr<SampleRateConversion> m_conversion;
};

} // namespace penwick
