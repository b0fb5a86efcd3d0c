#include "platform/audio/codecs/FfmpegAacEncoder.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/codecs/FfmpegResampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <array>
#include <mutex>

namespace penwick {

namespace {

constexpr std::array kAacRates = {96000, 88200, 64000, 48000, 44100, 32000,
                                  24000, 22050, 16000, 12000, 11025, 8000};

void check(int rc, const char* what) {
    if (rc < 0) {
        throw AudioError::fromAv(AudioError::encodeFailed, QString::fromUtf8(what), rc);
    }
}

} // namespace

void quietLibraryLog() {
    // The codec libraries write progress and statistics to stderr; only errors are worth it.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

int FfmpegAacEncoder::encodedRateFor(int sampleRate) {
    for (int rate : kAacRates) {
        if (rate == sampleRate) {
            return rate;
        }
    }
    return sampleRate > 96000 ? 96000 : 48000;
}

FfmpegAacEncoder::FfmpegAacEncoder(const QString& path, int sampleRate, int bitRate)
    : m_path(path) {
    quietLibraryLog();
    if (sampleRate <= 0) {
        throw AudioError(AudioError::encodeFailed, QStringLiteral("Invalid sample rate"));
    }
    try {
        m_encodedRate = encodedRateFor(sampleRate);
        if (m_encodedRate != sampleRate) {
            m_resampler = std::make_unique<FfmpegResampler>(sampleRate, m_encodedRate);
        }
        const QByteArray file = path.toUtf8();
        check(avformat_alloc_output_context2(&m_format, nullptr, "ipod", file.constData()),
              "Could not create the audio container");
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (!codec) {
            throw AudioError(AudioError::encodeFailed, QStringLiteral("No AAC encoder"));
        }
        m_stream = avformat_new_stream(m_format, nullptr);
        m_codec = avcodec_alloc_context3(codec);
        if (!m_stream || !m_codec) {
            throw AudioError(AudioError::encodeFailed, QStringLiteral("Out of memory"));
        }
        m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_codec->sample_rate = m_encodedRate;
        av_channel_layout_default(&m_codec->ch_layout, 1);
        m_codec->bit_rate = bitRate;
        m_codec->profile = FF_PROFILE_AAC_LOW;
        m_codec->time_base = AVRational{1, m_encodedRate};
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER) {
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        // The fast coder, without perceptual noise substitution: speech for transcription needs
        // intelligibility, not transparency, and this keeps encoding far ahead of real time.
        AVDictionary* coderOptions = nullptr;
        av_dict_set(&coderOptions, "aac_coder", "fast", 0);
        av_dict_set(&coderOptions, "aac_pns", "0", 0);
        const int opened = avcodec_open2(m_codec, codec, &coderOptions);
        av_dict_free(&coderOptions);
        check(opened, "Could not open the AAC encoder");
        check(avcodec_parameters_from_context(m_stream->codecpar, m_codec),
              "Could not describe the audio stream");
        m_stream->time_base = m_codec->time_base;
        check(avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE),
              "Could not create the audio file");
        // The edit list that hides the encoder's priming counts in the movie's timescale, which is
        // milliseconds unless told otherwise: at the sample rate the recorded length stays exact.
        AVDictionary* options = nullptr;
        av_dict_set_int(&options, "movie_timescale", m_encodedRate, 0);
        const int header = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        check(header, "Could not write the audio file header");
        m_headerWritten = true;
        m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, 4 * m_codec->frame_size);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_fifo || !m_frame || !m_packet) {
            throw AudioError(AudioError::encodeFailed, QStringLiteral("Out of memory"));
        }
    } catch (...) {
        release();
        throw;
    }
}

FfmpegAacEncoder::~FfmpegAacEncoder() {
    release();
}

void FfmpegAacEncoder::release() {
    if (m_format && m_format->pb) {
        avio_closep(&m_format->pb);
    }
    avformat_free_context(m_format);
    m_format = nullptr;
    avcodec_free_context(&m_codec);
    if (m_fifo) {
        av_audio_fifo_free(m_fifo);
        m_fifo = nullptr;
    }
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

void FfmpegAacEncoder::write(const float* samples, qsizetype frames) {
    if (m_failed || m_finished) {
        throw AudioError(AudioError::encodeFailed, QStringLiteral("The audio file is closed"));
    }
    try {
        if (m_resampler) {
            const std::vector<float> converted = m_resampler->process(samples, frames);
            push(converted.data(), qsizetype(converted.size()));
        } else {
            push(samples, frames);
        }
    } catch (...) {
        m_failed = true;
        throw;
    }
}

void FfmpegAacEncoder::push(const float* samples, qsizetype frames) {
    while (frames > 0) {
        const int n = int(std::min<qsizetype>(frames, 1 << 16));
        void* planes[1] = {const_cast<float*>(samples)};
        if (av_audio_fifo_write(m_fifo, planes, n) < n) {
            throw AudioError(AudioError::encodeFailed, QStringLiteral("Out of memory"));
        }
        samples += n;
        frames -= n;
        while (av_audio_fifo_size(m_fifo) >= m_codec->frame_size) {
            encodeFrames(m_codec->frame_size);
        }
    }
}

void FfmpegAacEncoder::encodeFrames(int frames) {
    av_frame_unref(m_frame);
    m_frame->nb_samples = frames;
    m_frame->format = m_codec->sample_fmt;
    m_frame->sample_rate = m_encodedRate;
    check(av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout), "Out of memory");
    check(av_frame_get_buffer(m_frame, 0), "Out of memory");
    if (av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_frame->data), frames) < frames) {
        throw AudioError(AudioError::encodeFailed, QStringLiteral("Lost buffered audio"));
    }
    m_frame->pts = m_pts;
    m_pts += frames;
    check(avcodec_send_frame(m_codec, m_frame), "Could not encode audio");
    drain(false);
}

void FfmpegAacEncoder::drain(bool flushing) {
    for (;;) {
        const int rc = avcodec_receive_packet(m_codec, m_packet);
        if (rc == AVERROR(EAGAIN) || (flushing && rc == AVERROR_EOF)) {
            return;
        }
        check(rc, "Could not encode audio");
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const int written = av_interleaved_write_frame(m_format, m_packet);
        av_packet_unref(m_packet);
        check(written, "Could not write the audio file");
    }
}

void FfmpegAacEncoder::finish() {
    if (m_finished) {
        return;
    }
    if (m_failed) {
        throw AudioError(AudioError::encodeFailed, QStringLiteral("The audio file is incomplete"));
    }
    try {
        if (m_resampler) {
            const std::vector<float> tail = m_resampler->flush();
            push(tail.data(), qsizetype(tail.size()));
        }
        if (const int rest = av_audio_fifo_size(m_fifo); rest > 0) {
            // The encoder takes one short last frame; the container keeps its true length.
            encodeFrames(rest);
        }
        check(avcodec_send_frame(m_codec, nullptr), "Could not encode audio");
        drain(true);
        check(av_write_trailer(m_format), "Could not finish the audio file");
        check(avio_closep(&m_format->pb), "Could not close the audio file");
        m_finished = true;
    } catch (...) {
        m_failed = true;
        throw;
    }
}

} // namespace penwick
