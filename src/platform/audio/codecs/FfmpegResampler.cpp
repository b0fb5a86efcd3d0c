#include "platform/audio/codecs/FfmpegResampler.h"

#include "platform/audio/AudioError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <climits>

namespace penwick {

FfmpegResampler::FfmpegResampler(int inputRate, int outputRate)
    : m_inputRate(inputRate), m_outputRate(outputRate) {
    if (inputRate <= 0 || outputRate <= 0) {
        throw AudioError(AudioError::resampleFailed, QStringLiteral("Invalid sample rate"));
    }
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    int rc = swr_alloc_set_opts2(&m_context, &mono, AV_SAMPLE_FMT_FLT, outputRate, &mono,
                                 AV_SAMPLE_FMT_FLT, inputRate, 0, nullptr);
    if (rc >= 0) {
        rc = swr_init(m_context);
    }
    if (rc < 0) {
        swr_free(&m_context);
        throw AudioError::fromAv(AudioError::resampleFailed,
                                 QStringLiteral("Could not set up resampling"), rc);
    }
}

FfmpegResampler::~FfmpegResampler() {
    swr_free(&m_context);
}

std::vector<float> FfmpegResampler::convert(const float* samples, int frames) {
    const int capacity = swr_get_out_samples(m_context, frames);
    if (capacity < 0) {
        throw AudioError::fromAv(AudioError::resampleFailed, QStringLiteral("Resampling failed"),
                                 capacity);
    }
    std::vector<float> out(std::size_t(capacity) + 1);
    auto* outPtr = reinterpret_cast<uint8_t*>(out.data());
    const auto* inPtr = reinterpret_cast<const uint8_t*>(samples);
    const int produced =
        swr_convert(m_context, &outPtr, capacity + 1, samples ? &inPtr : nullptr, frames);
    if (produced < 0) {
        throw AudioError::fromAv(AudioError::resampleFailed, QStringLiteral("Resampling failed"),
                                 produced);
    }
    out.resize(std::size_t(produced));
    return out;
}

std::vector<float> FfmpegResampler::process(const float* samples, qsizetype frames) {
    std::vector<float> out;
    while (frames > 0) {
        const int n = int(std::min<qsizetype>(frames, 1 << 20));
        std::vector<float> part = convert(samples, n);
        out.insert(out.end(), part.begin(), part.end());
        samples += n;
        frames -= n;
    }
    return out;
}

std::vector<float> FfmpegResampler::flush() {
    return convert(nullptr, 0);
}

} // namespace penwick
