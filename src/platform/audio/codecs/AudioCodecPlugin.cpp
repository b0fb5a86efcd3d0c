#include "platform/audio/codecs/AudioCodecPlugin.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/codecs/FfmpegAacEncoder.h"
#include "platform/audio/codecs/FfmpegAudioDecoder.h"
#include "platform/audio/codecs/FfmpegResampler.h"

extern "C" {
#include <libavutil/error.h>
}

namespace penwick {

AudioError AudioError::fromAv(Code code, const QString& what, int errnum) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(errnum, text, sizeof text);
    return AudioError(code, what + QStringLiteral(": ") + QString::fromUtf8(text));
}

std::unique_ptr<AudioEncoder> AudioCodecPlugin::makeAacEncoder(const QString& path, int sampleRate,
                                                               int bitRate) {
    return std::make_unique<FfmpegAacEncoder>(path, sampleRate, bitRate);
}

std::unique_ptr<AudioDecoding> AudioCodecPlugin::openDecoder(const QString& path) {
    return std::make_unique<FfmpegAudioDecoder>(path);
}

std::unique_ptr<SampleRateConversion> AudioCodecPlugin::makeConversion(int inputRate,
                                                                       int outputRate) {
    return std::make_unique<FfmpegResampler>(inputRate, outputRate);
}

} // namespace penwick
