#include "platform/audio/fft/FftwFrequencyFft.h"

#include "platform/audio/FrequencyFft.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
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

class FftwFrequencyFft final : public RealFft {
public:
    FftwFrequencyFft() {
        RealBuffer in;
        ComplexBuffer out;
        std::lock_guard lock(plannerMutex());
        m_plan = fftwf_plan_dft_r2c_1d(FrequencyFft::kSize, in.data, out.data, FFTW_ESTIMATE);
    }
    ~FftwFrequencyFft() override {
        std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(m_plan);
    }

    void magnitudes(const float* samples, float* magnitudes) const override {
        constexpr int kBins = FrequencyFft::kBins;
        // fftwf_malloc gives the alignment the plan was made for.
        RealBuffer in;
        ComplexBuffer out;
        std::memcpy(in.data, samples, sizeof(float) * FrequencyFft::kSize);
        fftwf_execute_dft_r2c(m_plan, in.data, out.data);
        const float dc = out.data[0][0];
        const float nyquist = out.data[kBins][0];
        magnitudes[0] = 2.0F * std::sqrt(dc * dc + nyquist * nyquist);
        for (int k = 1; k < kBins; ++k) {
            magnitudes[k] = 2.0F * std::hypot(out.data[k][0], out.data[k][1]);
        }
    }

private:
    fftwf_plan m_plan = nullptr;
};

} // namespace

std::unique_ptr<RealFft> FftwFftModule::makeFrequencyFft() {
    return std::make_unique<FftwFrequencyFft>();
}

} // namespace penwick
