#pragma once

#include "foundation/Error.h"

namespace penwick {

class AIError;

// The one error every dictation front end shows for a failed transcription. userMessage() is the
// sentence on screen; transcriptionFailed's message serves logs and callers only.
class VoiceTranscriptionError : public Error {
public:
    enum class Kind {
        transcriptionFailed,
        featureDisabled,
        consentRequired,
        rateLimited,
        styleUnavailable
    };

    // Shown as "Transcription failed. Please try again." whatever `message` says.
    static VoiceTranscriptionError transcriptionFailed(const QString& message);
    static VoiceTranscriptionError featureDisabled();
    static VoiceTranscriptionError consentRequired();
    static VoiceTranscriptionError rateLimited();
    static VoiceTranscriptionError styleUnavailable();

    // What an AI error means for a transcription.
    static VoiceTranscriptionError from(const AIError& error);

    Kind kind() const { return m_kind; }
    // The payload of transcriptionFailed; empty otherwise.
    const QString& failureMessage() const { return m_failureMessage; }

    bool operator==(const VoiceTranscriptionError& other) const {
        return m_kind == other.m_kind && m_failureMessage == other.m_failureMessage;
    }

private:
    VoiceTranscriptionError(Kind kind, QString shown, QString failureMessage = {});
    Kind m_kind;
    QString m_failureMessage;
};

} // namespace penwick
