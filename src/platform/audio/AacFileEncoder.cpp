#include "platform/audio/AacFileEncoder.h"

#include "platform/audio/AudioCodecModule.h"
#include "platform/audio/AudioCodecs.h"
#include "platform/audio/AudioError.h"

#include <array>

namespace penwick {

namespace {

constexpr std::array kAacRates = {96000, 88200, 64000, 48000, 44100, 32000,
                                  24000, 22050, 16000, 12000, 11025, 8000};

} // namespace

int AacFileEncoder::encodedRateFor(int sampleRate) {
    for (int rate : kAacRates) {
        if (rate == sampleRate) {
            return rate;
        }
    }
    return sampleRate > 96000 ? 96000 : 48000;
}

AacFileEncoder::AacFileEncoder(const QString& path, int sampleRate, int bitRate)
    : m_encodedRate(encodedRateFor(sampleRate)),
      m_encoder(AudioCodecs::required(AudioError::encodeFailed)
                    .makeAacEncoder(path, sampleRate, bitRate)) {}

AacFileEncoder::~AacFileEncoder() = default;

void AacFileEncoder::write(const float* samples, qsizetype frames) {
    m_encoder->write(samples, frames);
}

void AacFileEncoder::finish() {
    m_encoder->finish();
}

} // namespace penwick
