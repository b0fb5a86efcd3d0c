#include "platform/audio/AudioFileDecoder.h"

#include "platform/audio/AudioCodecModule.h"
#include "platform/audio/AudioCodecs.h"
#include "platform/audio/AudioError.h"

namespace penwick {

AudioFileDecoder::AudioFileDecoder(const QString& path)
    : m_decoder(AudioCodecs::required(AudioError::decodeFailed).openDecoder(path)) {}

AudioFileDecoder::~AudioFileDecoder() = default;

int AudioFileDecoder::sampleRate() const {
    return m_decoder->sampleRate();
}

int AudioFileDecoder::channels() const {
    return m_decoder->channels();
}

qint64 AudioFileDecoder::lengthFrames() const {
    return m_decoder->lengthFrames();
}

qint64 AudioFileDecoder::position() const {
    return m_decoder->position();
}

qint64 AudioFileDecoder::read(float* out, qint64 maxFrames) {
    return m_decoder->read(out, maxFrames);
}

qint64 AudioFileDecoder::skip(qint64 frames) {
    return m_decoder->skip(frames);
}

std::vector<float> AudioFileDecoder::readAll() {
    std::vector<float> all;
    std::vector<float> block(16384);
    for (;;) {
        const qint64 n = read(block.data(), qint64(block.size()));
        if (n == 0) {
            return all;
        }
        all.insert(all.end(), block.begin(), block.begin() + n);
    }
}

} // namespace penwick
