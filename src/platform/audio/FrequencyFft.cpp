#include "platform/audio/FrequencyFft.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace penwick {

namespace {

std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

struct RealBuffer {
    float* data = fftwf_alloc_real(FrequencyFft::kSize);
    ~RealBuffer() { fftwf_free(data); }
};
struct ComplexBuffer {
    fftwf_complex* data = fftwf_alloc_complex(FrequencyFft::kBins + 1);
    ~ComplexBuffer() { fftwf_free(data); }
};

} // namespace

FrequencyFft::FrequencyFft() {
    RealBuffer in;
    ComplexBuffer out;
    std::lock_guard lock(plannerMutex());
    m_plan = fftwf_plan_dft_r2c_1d(kSize, in.data, out.data, FFTW_ESTIMATE);
}

FrequencyFft::~FrequencyFft() {
    std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
}

void FrequencyFft::magnitudes(const float* samples, float* magnitudes) const {
    // fftwf_malloc gives the alignment the plan was made for.
    RealBuffer in;
    ComplexBuffer out;
    std::memcpy(in.data, samples, sizeof(float) * kSize);
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(m_plan), in.data, out.data);
    const float dc = out.data[0][0];
    const float nyquist = out.data[kBins][0];
    magnitudes[0] = 2.0F * std::sqrt(dc * dc + nyquist * nyquist);
    for (int k = 1; k < kBins; ++k) {
        magnitudes[k] = 2.0F * std::hypot(out.data[k][0], out.data[k][1]);
    }
}

} // namespace penwick
