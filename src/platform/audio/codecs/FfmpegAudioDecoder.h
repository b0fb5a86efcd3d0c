#pragma once

#include "platform/audio/AudioCodecModule.h"

#include <QString>

#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace penwick {

// Reads an audio file (M4A/AAC, WAV or anything libavformat knows) as mono 32-bit float samples
// at the file's own rate, channels mixed down. The encoder's priming is skipped and reading stops
// at the length the container records, so an AAC file gives back exactly the frames that were
// encoded rather than the padded length of its last packet. Not thread-safe.
class FfmpegAudioDecoder final : public AudioDecoding {
public:
    // Opens the file. Throws AudioError when it is not an audio file or cannot be decoded.
    explicit FfmpegAudioDecoder(const QString& path);
    ~FfmpegAudioDecoder() override;
    FfmpegAudioDecoder(const FfmpegAudioDecoder&) = delete;
    FfmpegAudioDecoder& operator=(const FfmpegAudioDecoder&) = delete;

    int sampleRate() const override { return m_sampleRate; }
    // The channels of the stored stream (the samples read are always mono).
    int channels() const override { return m_channels; }
    // Frames the container says the stream holds; -1 when it does not say.
    qint64 lengthFrames() const override { return m_length; }
    // Frames read or skipped so far.
    qint64 position() const override { return m_position; }

    // Reads up to `maxFrames` frames into `out`; 0 only at the end of the stream. Throws
    // AudioError on a decoding failure.
    qint64 read(float* out, qint64 maxFrames) override;
    // Moves on by up to `frames` frames without returning them; fewer at the end.
    qint64 skip(qint64 frames) override;

private:
    // Decodes until samples are pending or the stream ends; false at the end.
    bool fill();
    void convert(const AVFrame* frame);
    void release();

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_swr = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_streamIndex = -1;
    int m_sampleRate = 0;
    int m_channels = 0;
    qint64 m_length = -1;
    qint64 m_position = 0;
    std::vector<float> m_pending;
    std::size_t m_pendingOffset = 0;
    bool m_inputEnded = false;
    bool m_decoderEnded = false;
};

} // namespace penwick
