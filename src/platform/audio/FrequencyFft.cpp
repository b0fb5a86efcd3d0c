#include "platform/audio/FrequencyFft.h"

#include "platform/audio/FftModule.h"

#include <algorithm>

namespace penwick {

ProgramModule<FftModule>& FrequencyFft::module() {
    static ProgramModule<FftModule> module(ModuleName);
    return module;
}

FrequencyFft::FrequencyFft(ProgramModule<FftModule>& module) {
    if (FftModule* engine = module.get(&m_why))
        m_fft = engine->makeFrequencyFft();
}

FrequencyFft::~FrequencyFft() = default;

void FrequencyFft::magnitudes(const float* samples, float* magnitudes) const {
    if (m_fft)
        m_fft->magnitudes(samples, magnitudes);
    else
        std::fill(magnitudes, magnitudes + kBins, 0.0F);
}

} // namespace penwick
