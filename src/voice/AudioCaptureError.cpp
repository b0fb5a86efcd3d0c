#include "voice/AudioCaptureError.h"

namespace penwick {

AudioCaptureError::AudioCaptureError(Kind kind, QString message, QString detail)
    : Error(QStringLiteral("com.vantu.penwick.AudioCaptureError"), int(kind), std::move(message)),
      m_kind(kind), m_detail(std::move(detail)) {}

AudioCaptureError AudioCaptureError::encodingFailed(const QString& message) {
    return {Kind::encodingFailed, QStringLiteral("Audio encoding failed: ") + message, message};
}
AudioCaptureError AudioCaptureError::noInputDevice() {
    return {Kind::noInputDevice, QStringLiteral("No microphone found")};
}
AudioCaptureError AudioCaptureError::formatError() {
    return {Kind::formatError, QStringLiteral("Audio format error")};
}
AudioCaptureError AudioCaptureError::notRecording() {
    return {Kind::notRecording, QStringLiteral("Not currently recording")};
}
AudioCaptureError AudioCaptureError::noAudioData() {
    return {Kind::noAudioData, QStringLiteral("No audio data captured")};
}
AudioCaptureError AudioCaptureError::busy() {
    return {Kind::busy, QStringLiteral("The microphone is already in use by another dictation.")};
}

} // namespace penwick
