#pragma once

#include "ai/AudioUpload.h"
#include "foundation/Error.h"
#include "foundation/Task.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace penwick {

class AudioFileDecoder;
class Scheduler;
class SerialWorker;

// Why a recording could not be converted for upload. Never shown: the recording is then sent as
// it was.
class AudioUploadNormalizeError : public Error {
public:
    enum class Kind {
        formatUnavailable,
        converterUnavailable,
        bufferAllocationFailed,
        conversionFailed
    };
    explicit AudioUploadNormalizeError(Kind kind);
    Kind kind() const { return m_kind; }
    bool operator==(const AudioUploadNormalizeError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

// Brings a recording to at most 48 kHz before it is sent for transcription: a file above 48 kHz
// is re-encoded as 48 kHz mono AAC at 32 kbit/s; anything else (48 kHz or less, or bytes that are
// not audio) goes through unchanged. Never fails: when the conversion cannot be done the
// recording is uploaded as recorded, after a warning. Scratch files live in a private folder that
// is removed before the call returns.
//
// The work blocks (decode, resample, encode), so the asynchronous form runs it on a worker of its
// own; the static forms run on the calling thread, any thread, and share no state.
class AudioUploadNormalization {
public:
    static constexpr int kTargetRate = 48000;
    static constexpr int kReadFrames = 16384;

    explicit AudioUploadNormalization(Scheduler& mainThread);
    ~AudioUploadNormalization();

    // On the worker; the value comes back on the main thread.
    Task<QByteArray> normalizeForUpload(QByteArray audio) const;
    // The same, as the AI service and the transcription service take it. The function keeps the
    // worker alive as long as it is held.
    AudioUploadNormalizer normalizer() const;

    // For a speech-to-text endpoint: the recording as 16 kHz mono 16-bit PCM WAV, the form every
    // such server reads (whisper.cpp's reads no AAC); the recording unchanged, after a warning,
    // when it cannot be decoded. On the worker, the value back on the main thread.
    AudioUploadNormalizer speechConverter() const;
    static constexpr int kSpeechRate = 16000;
    static QByteArray toSpeechAudioNow(const QByteArray& audio);

    // The synchronous entry: normalize(), or the input unchanged after the warning
    // "Audio upload normalize failed — uploading original".
    static QByteArray normalizeForUploadNow(const QByteArray& audio);
    // The work itself; throws AudioError or AudioUploadNormalizeError.
    static QByteArray normalize(const QByteArray& audio);
    // Converts the open file to 48 kHz mono AAC at `outputPath`.
    static void convert(AudioFileDecoder& source, const QString& outputPath);

private:
    std::shared_ptr<SerialWorker> m_worker;
};

} // namespace penwick
