#pragma once

#include <QtPlugin>

#include <memory>

namespace penwick {

// One planned forward real FFT of FrequencyFft::kSize points (see FrequencyFft for the
// magnitudes' convention). magnitudes() may run on any thread.
class RealFft {
public:
    virtual ~RealFft() = default;
    virtual void magnitudes(const float* samples, float* magnitudes) const = 0;
};

// The FFT engine (FFTW) as the program opens it on first use: a module of its own
// ("penwick-fft.so"), so that FFTW stays out of start-up. Thread-safe.
class FftModule {
public:
    virtual ~FftModule() = default;
    virtual std::unique_ptr<RealFft> makeFrequencyFft() = 0;
};

} // namespace penwick

#define PenwickFftModule_iid "app.penwick.FftModule/1"
Q_DECLARE_INTERFACE(penwick::FftModule, PenwickFftModule_iid)
