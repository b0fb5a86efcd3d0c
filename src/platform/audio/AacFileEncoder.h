#pragma once

#include "platform/audio/AudioEncoder.h"

#include <QString>

#include <memory>

namespace penwick {

// An MPEG-4 audio file (.m4a) of AAC-LC, one channel, written with libavcodec's own "aac"
// encoder and libavformat (the audio codec module). Samples are gathered into the encoder's
// 1024-frame packets; the last packet may be shorter, and the container records the exact number
// of frames written, so a decoder that honours it gives back as many frames as went in. Rates the
// encoder does not take (above 96 kHz, or an unusual one) are converted to 96 kHz or 48 kHz first.
class AacFileEncoder final : public AudioEncoder {
public:
    static constexpr int kDefaultBitRate = 32000;

    // Creates the file. Throws AudioError when it cannot be created, the encoder not opened or
    // the codecs not loaded.
    AacFileEncoder(const QString& path, int sampleRate, int bitRate = kDefaultBitRate);
    ~AacFileEncoder() override;
    AacFileEncoder(const AacFileEncoder&) = delete;
    AacFileEncoder& operator=(const AacFileEncoder&) = delete;

    void write(const float* samples, qsizetype frames) override;
    void finish() override;

    // The rate of the encoded stream.
    int encodedSampleRate() const { return m_encodedRate; }
    // The rate the encoder uses for `sampleRate`.
    static int encodedRateFor(int sampleRate);

private:
    int m_encodedRate = 0;
    std::unique_ptr<AudioEncoder> m_encoder;
};

} // namespace penwick
