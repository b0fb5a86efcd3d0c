#include "voice/VoiceTranscriptionService.h"

#include "ai/AIError.h"
#include "ai/AIService.h"
#include "logging/Log.h"

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::voice;

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

Log::Metadata failureMetadata(const QString& description) {
    return {{QStringLiteral("error"), description},
            {QStringLiteral("feature"), QStringLiteral("transcribe")},
            {QStringLiteral("stage"), QStringLiteral("transcription")}};
}

} // namespace

VoiceTranscriptionService::VoiceTranscriptionService(AIService& aiService,
                                                     AudioUploadNormalizer normalize,
                                                     AudioUploadNormalizer toSpeechAudio)
    : m_aiService(&aiService), m_normalize(std::move(normalize)),
      m_toSpeechAudio(std::move(toSpeechAudio)) {}

QString VoiceTranscriptionService::audioProblem() const {
    return m_aiService ? m_aiService->audioProblem() : AIService::speechToTextNeededMessage();
}

Task<QString> VoiceTranscriptionService::transcribe(QByteArray audioData, bool replyMode) {
    // Copies in this frame: the service may go while the request runs.
    const QPointer<AIService> ai = m_aiService;
    const bool toSpeech = ai && ai->speechModel();
    Log::info(kCategory, QStringLiteral("VoiceTranscriptionService: sending audio"),
              {{QStringLiteral("bytes"), QString::number(audioData.size())},
               {QStringLiteral("withStyle"), QStringLiteral("false")},
               {QStringLiteral("replyMode"), boolText(replyMode)},
               {QStringLiteral("host"), ai ? ai->audioRecipient().host : QString()}});
    const AudioUploadNormalizer normalize = toSpeech ? m_toSpeechAudio : m_normalize;
    QByteArray upload = std::move(audioData);
    if (normalize) {
        // Never fails: a recording that cannot be converted is sent as recorded.
        Task<QByteArray> normalizing = normalize(std::move(upload));
        upload = co_await normalizing;
    }
    // What the bytes are once converted: a speech endpoint gets WAV, the backend the recording.
    const QString mimeType = toSpeech ? audioMimeType(upload) : QStringLiteral("audio/mp4");

    // The failure is handled outside the handler: g++ 12 mishandles a throw from a catch block
    // of a try that holds a co_await.
    std::exception_ptr failure;
    AIResponse response;
    if (ai) {
        AIInputs inputs{{QStringLiteral("audio_mime_type"), mimeType},
                        {QStringLiteral("audio_contents"), QString::fromLatin1(upload.toBase64())}};
        upload = {};
        try {
            Task<AIResponse> request = ai->generate(AIFeature::transcribe, std::move(inputs));
            response = co_await request;
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        failure = std::make_exception_ptr(AIError::cancelled());
    }
    if (!failure) {
        Log::info(kCategory, QStringLiteral("VoiceTranscriptionService: transcription received"),
                  {{QStringLiteral("textLength"), QString::number(response.text.size())}});
        co_return response.text;
    }
    std::optional<VoiceTranscriptionError> mapped;
    try {
        std::rethrow_exception(failure);
    } catch (const AIError& error) {
        Log::log(Log::Level::error, kCategory, QStringLiteral("Voice transcription failed"),
                 LogError(error), failureMetadata(error.caseDescription()));
        mapped = mapError(error);
    } catch (const std::exception& error) {
        Log::log(Log::Level::error, kCategory,
                 QStringLiteral("Voice transcription failed with unexpected error"),
                 LogError(error), failureMetadata(QString::fromUtf8(error.what())));
        mapped = VoiceTranscriptionError::transcriptionFailed(QString::fromUtf8(error.what()));
    } catch (...) {
        mapped = VoiceTranscriptionError::transcriptionFailed(QStringLiteral("Unknown error"));
    }
    throw *mapped;
}

GeminiTranscriptionStrategy::GeminiTranscriptionStrategy(
    VoiceTranscriptionService& transcriptionService)
    : m_transcriptionService(transcriptionService) {}

void GeminiTranscriptionStrategy::prepareForRecording(AudioCaptureService& audioCaptureService,
                                                      AudioCaptureService::Owner owner) {
    m_audioCaptureService = &audioCaptureService;
    m_owner = owner;
    Log::debug(kCategory, QStringLiteral("Transcription: prepared for recording"));
}

Task<QString> GeminiTranscriptionStrategy::finishAndTranscribe() {
    const QPointer<AudioCaptureService> capture = m_audioCaptureService;
    if (!capture) {
        throw VoiceTranscriptionError::transcriptionFailed(
            QStringLiteral("Audio capture service unavailable"));
    }
    Log::info(kCategory, QStringLiteral("Transcription: finalizing transcription"));
    m_recording = capture->stopCapture(m_owner);
    Task<QString> transcription = m_transcriptionService.transcribe(m_recording, false);
    QString text = co_await transcription;
    co_return text;
}

Task<QString> GeminiTranscriptionStrategy::transcribeKeptRecording() {
    if (m_recording.isEmpty()) {
        throw VoiceTranscriptionError::transcriptionFailed(QStringLiteral("No recording kept"));
    }
    Log::info(kCategory, QStringLiteral("Transcription: sending the kept recording again"));
    Task<QString> transcription = m_transcriptionService.transcribe(m_recording, false);
    QString text = co_await transcription;
    co_return text;
}

void GeminiTranscriptionStrategy::cancel() {
    m_audioCaptureService = nullptr;
    m_recording.clear();
    Log::debug(kCategory, QStringLiteral("Transcription: cancelled"));
}

} // namespace penwick
