#pragma once

#include "foundation/Error.h"

namespace penwick {

// Why the recorder could not start, stop or go on. Each case carries the sentence the dictation
// screens show (userMessage()).
class AudioCaptureError : public Error {
public:
    enum class Kind { encodingFailed, noInputDevice, formatError, notRecording, noAudioData, busy };

    // "Audio encoding failed: " followed by `message`.
    static AudioCaptureError encodingFailed(const QString& message);
    // "No microphone found".
    static AudioCaptureError noInputDevice();
    // "Audio format error".
    static AudioCaptureError formatError();
    // "Not currently recording".
    static AudioCaptureError notRecording();
    // "No audio data captured".
    static AudioCaptureError noAudioData();
    // Another dictation holds the microphone: "The microphone is already in use by another
    // dictation."
    static AudioCaptureError busy();

    Kind kind() const { return m_kind; }
    // The payload of encodingFailed.
    const QString& detail() const { return m_detail; }

private:
    AudioCaptureError(Kind kind, QString message, QString detail = {});
    Kind m_kind;
    QString m_detail;
};

} // namespace penwick
