#include "platform/audio/codecs/FfmpegAudioDecoder.h"

#include "platform/audio/AudioError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace penwick {

namespace {

void check(int rc, const char* what) {
    if (rc < 0) {
        throw AudioError::fromAv(AudioError::decodeFailed, QString::fromUtf8(what), rc);
    }
}

} // namespace

FfmpegAudioDecoder::FfmpegAudioDecoder(const QString& path) {
    quietLibraryLog();
    try {
        const QByteArray file = path.toUtf8();
        check(avformat_open_input(&m_format, file.constData(), nullptr, nullptr),
              "Could not open the audio file");
        check(avformat_find_stream_info(m_format, nullptr), "Could not read the audio file");
        const AVCodec* codec = nullptr;
        m_streamIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        check(m_streamIndex, "No audio stream in the file");
        AVStream* stream = m_format->streams[m_streamIndex];
        m_codec = avcodec_alloc_context3(codec);
        if (!m_codec) {
            throw AudioError(AudioError::decodeFailed, QStringLiteral("Out of memory"));
        }
        check(avcodec_parameters_to_context(m_codec, stream->codecpar),
              "Could not read the audio stream's parameters");
        check(avcodec_open2(m_codec, codec, nullptr), "Could not open the audio decoder");
        m_sampleRate = m_codec->sample_rate;
        m_channels = m_codec->ch_layout.nb_channels;
        if (m_sampleRate <= 0 || m_channels <= 0) {
            throw AudioError(AudioError::decodeFailed,
                             QStringLiteral("The audio stream has no rate or no channels"));
        }
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            m_length =
                av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_sampleRate});
        } else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0) {
            m_length = av_rescale_q(m_format->duration, AVRational{1, AV_TIME_BASE},
                                    AVRational{1, m_sampleRate});
        }
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        check(swr_alloc_set_opts2(&m_swr, &mono, AV_SAMPLE_FMT_FLT, m_sampleRate,
                                  &m_codec->ch_layout, m_codec->sample_fmt, m_sampleRate, 0,
                                  nullptr),
              "Could not set up the channel mix");
        check(swr_init(m_swr), "Could not set up the channel mix");
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        if (!m_packet || !m_frame) {
            throw AudioError(AudioError::decodeFailed, QStringLiteral("Out of memory"));
        }
    } catch (...) {
        release();
        throw;
    }
}

FfmpegAudioDecoder::~FfmpegAudioDecoder() {
    release();
}

void FfmpegAudioDecoder::release() {
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    swr_free(&m_swr);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
}

void FfmpegAudioDecoder::convert(const AVFrame* frame) {
    if (frame->nb_samples <= 0) {
        return;
    }
    if (m_pendingOffset > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_pendingOffset));
        m_pendingOffset = 0;
    }
    const std::size_t at = m_pending.size();
    const int capacity = swr_get_out_samples(m_swr, frame->nb_samples);
    check(capacity, "Could not mix the audio down");
    m_pending.resize(at + std::size_t(capacity));
    auto* out = reinterpret_cast<uint8_t*>(m_pending.data() + at);
    const int produced =
        swr_convert(m_swr, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                    frame->nb_samples);
    check(produced, "Could not mix the audio down");
    m_pending.resize(at + std::size_t(produced));
}

bool FfmpegAudioDecoder::fill() {
    while (m_pendingOffset >= m_pending.size()) {
        if (m_decoderEnded) {
            return false;
        }
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received == 0) {
            convert(m_frame);
            av_frame_unref(m_frame);
            continue;
        }
        if (received == AVERROR_EOF) {
            m_decoderEnded = true;
            continue;
        }
        if (received != AVERROR(EAGAIN)) {
            check(received, "Could not decode the audio");
        }
        if (m_inputEnded) {
            // The decoder wants input that will never come.
            m_decoderEnded = true;
            continue;
        }
        const int rc = av_read_frame(m_format, m_packet);
        if (rc == AVERROR_EOF) {
            m_inputEnded = true;
            check(avcodec_send_packet(m_codec, nullptr), "Could not decode the audio");
            continue;
        }
        check(rc, "Could not read the audio file");
        if (m_packet->stream_index == m_streamIndex) {
            const int sent = avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
            // A damaged packet is skipped, as players do; the frames around it still count.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                check(sent, "Could not decode the audio");
            }
        } else {
            av_packet_unref(m_packet);
        }
    }
    return true;
}

qint64 FfmpegAudioDecoder::read(float* out, qint64 maxFrames) {
    qint64 done = 0;
    while (done < maxFrames) {
        qint64 wanted = maxFrames - done;
        if (m_length >= 0) {
            wanted = std::min(wanted, m_length - m_position);
        }
        if (wanted <= 0 || !fill()) {
            break;
        }
        const qint64 n = std::min<qint64>(wanted, qint64(m_pending.size() - m_pendingOffset));
        if (out) {
            std::memcpy(out + done, m_pending.data() + m_pendingOffset,
                        std::size_t(n) * sizeof(float));
        }
        m_pendingOffset += std::size_t(n);
        m_position += n;
        done += n;
    }
    return done;
}

qint64 FfmpegAudioDecoder::skip(qint64 frames) {
    return read(nullptr, frames);
}

} // namespace penwick
