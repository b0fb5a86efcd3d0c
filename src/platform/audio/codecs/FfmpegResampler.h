#pragma once

#include "platform/audio/AudioCodecModule.h"

#include <QtGlobal>

#include <vector>

struct SwrContext;

namespace penwick {

// Converts a stream of mono 32-bit float samples from one rate to another (libswresample).
// Not thread-safe; one stream per object.
class FfmpegResampler final : public SampleRateConversion {
public:
    // Throws AudioError when the conversion cannot be set up.
    FfmpegResampler(int inputRate, int outputRate);
    ~FfmpegResampler() override;
    FfmpegResampler(const FfmpegResampler&) = delete;
    FfmpegResampler& operator=(const FfmpegResampler&) = delete;

    // The converted samples of `frames` more input samples; may hold fewer than the rate ratio
    // suggests while the filter fills. Throws AudioError.
    std::vector<float> process(const float* samples, qsizetype frames) override;
    // What the filter still holds, at the end of the stream.
    std::vector<float> flush() override;

    int inputRate() const { return m_inputRate; }
    int outputRate() const { return m_outputRate; }

private:
    std::vector<float> convert(const float* samples, int frames);

    int m_inputRate;
    int m_outputRate;
    SwrContext* m_context = nullptr;
};

} // namespace penwick
