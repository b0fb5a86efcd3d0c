#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace penwick {

class AudioDecoding;

// Reads an audio file (M4A/AAC, WAV or anything libavformat knows) as mono 32-bit float samples
// at the file's own rate, channels mixed down (the audio codec module). The encoder's priming is
// skipped and reading stops at the length the container records, so an AAC file gives back
// exactly the frames that were encoded rather than the padded length of its last packet. Not
// thread-safe.
class AudioFileDecoder {
public:
    // Opens the file. Throws AudioError when it is not an audio file, cannot be decoded or the
    // codecs cannot be loaded.
    explicit AudioFileDecoder(const QString& path);
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    int sampleRate() const;
    // The channels of the stored stream (the samples read are always mono).
    int channels() const;
    // Frames the container says the stream holds; -1 when it does not say.
    qint64 lengthFrames() const;
    // Frames read or skipped so far.
    qint64 position() const;

    // Reads up to `maxFrames` frames into `out`; 0 only at the end of the stream. Throws
    // AudioError on a decoding failure.
    qint64 read(float* out, qint64 maxFrames);
    // Moves on by up to `frames` frames without returning them; fewer at the end.
    qint64 skip(qint64 frames);
    // The rest of the stream.
    std::vector<float> readAll();

private:
    std::unique_ptr<AudioDecoding> m_decoder;
};

} // namespace penwick
