#include "voice/VoiceTranscriptionError.h"

#include "ai/AIError.h"

namespace penwick {

VoiceTranscriptionError::VoiceTranscriptionError(Kind kind, QString shown, QString failureMessage)
    : Error(QStringLiteral("com.vantu.penwick.VoiceTranscriptionError"), int(kind),
            std::move(shown)),
      m_kind(kind), m_failureMessage(std::move(failureMessage)) {}

VoiceTranscriptionError VoiceTranscriptionError::transcriptionFailed(const QString& message) {
    return {Kind::transcriptionFailed, QStringLiteral("Transcription failed. Please try again."),
            message};
}
VoiceTranscriptionError VoiceTranscriptionError::featureDisabled() {
    return {Kind::featureDisabled, QStringLiteral("Voice transcription is disabled.")};
}
VoiceTranscriptionError VoiceTranscriptionError::consentRequired() {
    return {Kind::consentRequired,
            QStringLiteral("Please accept AI consent to use voice transcription.")};
}
VoiceTranscriptionError VoiceTranscriptionError::rateLimited() {
    return {Kind::rateLimited, QStringLiteral("Please wait a moment before trying again.")};
}
VoiceTranscriptionError VoiceTranscriptionError::styleUnavailable() {
    return {Kind::styleUnavailable,
            QStringLiteral("This style is temporarily unavailable. Please try a different style.")};
}

VoiceTranscriptionError VoiceTranscriptionError::from(const AIError& error) {
    using K = AIError::Kind;
    switch (error.kind()) {
    case K::generationFailed:
        return transcriptionFailed(error.failureMessage());
    case K::rateLimited:
        return rateLimited();
    case K::featureDisabled:
        return featureDisabled();
    case K::consentRequired:
        return consentRequired();
    case K::emptyInput:
        return transcriptionFailed(QStringLiteral("No audio data"));
    case K::noSelection:
        return transcriptionFailed(QStringLiteral("No audio"));
    case K::cancelled:
        return transcriptionFailed(QStringLiteral("Cancelled"));
    case K::styleUnavailable:
        return styleUnavailable();
    case K::timedOut:
        return transcriptionFailed(QStringLiteral("Request timed out"));
    case K::notConfigured:
        break;
    }
    // No AI backend is set up: the AI service's own sentence says so.
    return transcriptionFailed(error.userMessage());
}

} // namespace penwick
