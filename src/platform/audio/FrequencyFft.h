#pragma once

#include "foundation/ProgramModule.h"

#include <QString>

#include <memory>

namespace penwick {

class FftModule;
class RealFft;

// A forward real FFT of 4096 points (FFTW, single precision, in its module), planned once.
// Magnitudes follow the packed real-FFT convention the spectrum bands were designed with: element
// k (1 to 2047) is 2·|X[k]|, twice the DFT's magnitude, and element 0 is 2·√(X[0]² + X[2048]²),
// the DC and Nyquist terms sharing one slot.
//
// The first FFT made opens the module ("penwick-fft.so"). Without it every magnitude is 0 (a
// flat spectrum) and why() says why. magnitudes() only
// executes the plan on buffers of its own and may run on any thread.
class FrequencyFft {
public:
    static constexpr int kSize = 4096;
    static constexpr int kBins = kSize / 2;
    static inline const QString ModuleName = QStringLiteral("penwick-fft");

    // The process's one FFT module, opened by the first FFT made.
    static ProgramModule<FftModule>& module();

    explicit FrequencyFft(ProgramModule<FftModule>& module = FrequencyFft::module());
    ~FrequencyFft();
    FrequencyFft(const FrequencyFft&) = delete;
    FrequencyFft& operator=(const FrequencyFft&) = delete;

    // `samples`: kSize values (already windowed). `magnitudes`: kBins values out.
    void magnitudes(const float* samples, float* magnitudes) const;
    bool isAvailable() const { return m_fft != nullptr; }
    const QString& why() const { return m_why; }

private:
    std::unique_ptr<RealFft> m_fft;
    QString m_why;
};

} // namespace penwick
