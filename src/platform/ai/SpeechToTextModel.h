#pragma once

#include "platform/ai/BackendHttpClient.h"
#include "platform/ai/HostedTemplateModel.h"
#include "platform/ai/TemplateModel.h"

#include <memory>

namespace penwick {

class Scheduler;

// Speech to text on an OpenAI-compatible transcription endpoint, as whisper.cpp's server,
// LocalAI and hosted providers offer:
//
//   POST <base URL>/audio/transcriptions
//   Authorization: Bearer <key>            (only when a key is stored)
//   multipart/form-data: file (the recording), model, response_format=json
//
// answered with {"text": "..."}. It runs the transcription templates only: the request's
// "audio_contents" (Base64) and "audio_mime_type" variables are the recording, the template's
// prompt is not sent; a request without audio fails with unknownTemplate. A key never travels in
// the clear: with a key the base URL must be HTTPS unless it is this computer.
class SpeechToTextModel final : public TemplateModel {
public:
    static inline const QString kDefaultModel = QStringLiteral("whisper-1");

    struct Config {
        // The API root, such as "http://127.0.0.1:8080/v1".
        QUrl baseURL;
        // The model the endpoint runs; whisper.cpp's server ignores it.
        QString model = kDefaultModel;
        APIKeySource apiKey;
    };

    SpeechToTextModel(Config config, Scheduler& scheduler);

    Task<TemplateResponse> generate(TemplateRequest request, CancellationToken token) override;
    AIRecipient recipient() const override { return AIRecipient::of(m_config.baseURL); }
    QString backendName() const override { return QStringLiteral("speech_to_text"); }

    QUrl transcriptionsURL() const;
    // The multipart form and its boundary, for a recording of `mimeType`.
    struct Form {
        QByteArray contentType;
        QByteArray body;
    };
    static Form form(const QByteArray& audio, const QString& mimeType, const QString& model,
                     const QByteArray& boundary);
    // Throws TemplateModelError (badResponse) for a body without a text.
    static TemplateResponse parseResponse(const QByteArray& body, const AIRecipient& recipient);

private:
    Config m_config;
    std::shared_ptr<BackendHttpClient> m_http;
};

} // namespace penwick
