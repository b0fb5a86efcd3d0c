#pragma once

namespace penwick {

// A forward real FFT of 4096 points (FFTW, single precision), planned once. Magnitudes follow
// the packed real-FFT convention the spectrum bands were designed with: element k (1 to 2047) is
// 2·|X[k]|, twice the DFT's magnitude, and element 0 is 2·√(X[0]² + X[2048]²), the DC and Nyquist
// terms sharing one slot.
//
// FFTW's planner is not thread-safe, so planning and destroying happen under one process-wide
// lock; magnitudes() only executes the plan on buffers of its own and may run on any thread.
class FrequencyFft {
public:
    static constexpr int kSize = 4096;
    static constexpr int kBins = kSize / 2;

    FrequencyFft();
    ~FrequencyFft();
    FrequencyFft(const FrequencyFft&) = delete;
    FrequencyFft& operator=(const FrequencyFft&) = delete;

    // `samples`: kSize values (already windowed). `magnitudes`: kBins values out.
    void magnitudes(const float* samples, float* magnitudes) const;

private:
    void* m_plan = nullptr;
};

} // namespace penwick
