#include "platform/audio/Resampler.h"

#include "platform/audio/AudioCodecModule.h"
#include "platform/audio/AudioCodecs.h"
#include "platform/audio/AudioError.h"

namespace penwick {

Resampler::Resampler(int inputRate, int outputRate)
    : m_inputRate(inputRate), m_outputRate(outputRate),
      m_conversion(
          AudioCodecs::required(AudioError::resampleFailed).makeConversion(inputRate, outputRate)) {
}

Resampler::~Resampler() = default;

std::vector<float> Resampler::process(const float* samples, qsizetype frames) {
    return m_conversion->process(samples, frames);
}

std::vector<float> Resampler::flush() {
    return m_conversion->flush();
}

} // namespace penwick
