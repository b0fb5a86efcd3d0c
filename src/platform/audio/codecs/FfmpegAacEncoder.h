#pragma once

#include "platform/audio/AudioEncoder.h"

#include <QString>

#include <memory>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace penwick {

class FfmpegResampler;

// An MPEG-4 audio file (.m4a) of AAC-LC, one channel, written with libavcodec's own "aac"
// encoder and libavformat. Samples are gathered into the encoder's 1024-frame packets; the last
// packet may be shorter, and the container records the exact number of frames written, so a
// decoder that honours it gives back as many frames as went in. Rates the encoder does not take
// (above 96 kHz, or an unusual one) are converted to 96 kHz or 48 kHz first.
class FfmpegAacEncoder final : public AudioEncoder {
public:
    static constexpr int kDefaultBitRate = 32000;

    // Creates the file. Throws AudioError when it cannot be created or the encoder not opened.
    FfmpegAacEncoder(const QString& path, int sampleRate, int bitRate = kDefaultBitRate);
    ~FfmpegAacEncoder() override;
    FfmpegAacEncoder(const FfmpegAacEncoder&) = delete;
    FfmpegAacEncoder& operator=(const FfmpegAacEncoder&) = delete;

    void write(const float* samples, qsizetype frames) override;
    void finish() override;

    // The rate of the encoded stream.
    int encodedSampleRate() const { return m_encodedRate; }
    // The rate the encoder uses for `sampleRate`.
    static int encodedRateFor(int sampleRate);

private:
    void push(const float* samples, qsizetype frames);
    void encodeFrames(int frames);
    void drain(bool flushing);
    void release();

    QString m_path;
    int m_encodedRate = 0;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVStream* m_stream = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::unique_ptr<FfmpegResampler> m_resampler;
    qint64 m_pts = 0;
    bool m_headerWritten = false;
    bool m_finished = false;
    bool m_failed = false;
};

} // namespace penwick
