#pragma once

#include "ai/AudioUpload.h"
#include "foundation/Task.h"
#include "voice/AudioCaptureService.h"
#include "voice/VoiceTranscriptionError.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

namespace penwick {

class AIService;

// The one road from a finished recording (the bytes of an M4A file) to text: the recording is
// normalised for upload off the main thread, sent to the AI service's transcribe feature as the
// two inputs "audio_mime_type" ("audio/mp4") and "audio_contents" (standard Base64), and the
// answer is returned exactly as received. When the AI service sends recordings to a
// speech-to-text endpoint, the recording goes as WAV ("audio/wav") instead. Every failure reaches
// the caller as a VoiceTranscriptionError after one error line in the voice log; nothing is
// retried here. Stateless and confined to the main thread.
class VoiceTranscriptionService {
public:
    // `normalize` runs before every upload to the AI backend, `toSpeechAudio` before every upload
    // to a speech-to-text endpoint; none sends the recording as recorded.
    VoiceTranscriptionService(AIService& aiService, AudioUploadNormalizer normalize,
                              AudioUploadNormalizer toSpeechAudio = {});

    // Why no recording could be transcribed now, for the user; empty when one could. Asked
    // before a recording starts.
    QString audioProblem() const;

    // `replyMode` only shows in the first log line.
    Task<QString> transcribe(QByteArray audioData, bool replyMode);

    static VoiceTranscriptionError mapError(const AIError& error) {
        return VoiceTranscriptionError::from(error);
    }

private:
    QPointer<AIService> m_aiService;
    AudioUploadNormalizer m_normalize;
    AudioUploadNormalizer m_toSpeechAudio;
};

// How voice mode drives one recording and its transcription.
class VoiceTranscriptionStrategy {
public:
    virtual ~VoiceTranscriptionStrategy() = default;
    // Right after the capture started for `owner`: remembers the recorder to finish.
    virtual void prepareForRecording(AudioCaptureService& audioCaptureService,
                                     AudioCaptureService::Owner owner) = 0;
    // Stops the recording and transcribes it. The recording is kept afterwards, so a failed
    // transcription can be sent again.
    virtual Task<QString> finishAndTranscribe() = 0;
    // Whether a finished recording is kept, and sends it again.
    virtual bool hasKeptRecording() const = 0;
    virtual Task<QString> transcribeKeptRecording() = 0;
    // The recording is being thrown away; lets go of the recorder (the caller cancels it) and of
    // the kept recording.
    virtual void cancel() = 0;
};

// The strategy over the AI service's transcription. One per recording.
class GeminiTranscriptionStrategy final : public VoiceTranscriptionStrategy {
public:
    explicit GeminiTranscriptionStrategy(VoiceTranscriptionService& transcriptionService);

    void prepareForRecording(AudioCaptureService& audioCaptureService,
                             AudioCaptureService::Owner owner) override;
    // Throws transcriptionFailed("Audio capture service unavailable") when the recorder is gone
    // or the strategy was cancelled; the recorder's AudioCaptureError passes through unchanged.
    Task<QString> finishAndTranscribe() override;
    bool hasKeptRecording() const override { return !m_recording.isEmpty(); }
    // Throws transcriptionFailed("No recording kept") when there is none.
    Task<QString> transcribeKeptRecording() override;
    void cancel() override;

private:
    VoiceTranscriptionService& m_transcriptionService;
    QPointer<AudioCaptureService> m_audioCaptureService;
    AudioCaptureService::Owner m_owner = nullptr;
    QByteArray m_recording;
};

} // namespace penwick
