#pragma once

#include "platform/ai/BackendHttpClient.h"
#include "platform/ai/HostedTemplateModel.h"
#include "platform/ai/PromptTemplateLibrary.h"
#include "platform/ai/TemplateModel.h"

#include <memory>

namespace penwick {

class Scheduler;

// Penwick's own prompt templates run on a model behind an OpenAI-compatible chat-completions
// endpoint: what Ollama, llama.cpp's server, vLLM and hosted providers speak. The template of
// the request's id is read from the library and filled (see PromptTemplate), and
//
//   POST <base URL>/chat/completions
//   Authorization: Bearer <key>            (only when a key is stored)
//   {"model": "<model>", "messages": [...], "stream": false}
//
// is answered with {"choices": [{"message": {"content": "..."}}], "usage": {"prompt_tokens": N,
// "completion_tokens": M}}. A leading "<think>…</think>" block of a reasoning model is dropped,
// and an answer wrapped whole in one code fence is unwrapped. A key never travels in the clear:
// with a key the base URL must be HTTPS unless it is this computer.
class ChatTemplateModel final : public TemplateModel {
public:
    struct Config {
        // The API root, such as "http://localhost:11434/v1" or "https://api.example.com/v1".
        QUrl baseURL;
        QString model;
        APIKeySource apiKey;
        std::shared_ptr<PromptTemplateLibrary> library;
        // The model hears audio parts ("input_audio"); most local chat servers refuse them.
        bool acceptsAudio = false;
    };

    ChatTemplateModel(Config config, Scheduler& scheduler);

    Task<TemplateResponse> generate(TemplateRequest request, CancellationToken token) override;
    AIRecipient recipient() const override { return AIRecipient::of(m_config.baseURL); }
    QString backendName() const override { return QStringLiteral("chat_completions"); }
    bool acceptsAudio() const override { return m_config.acceptsAudio; }

    QUrl completionsURL() const;
    // Throws TemplateModelError (badResponse) for a body that is not a JSON object.
    static TemplateResponse parseResponse(const QByteArray& body, const AIRecipient& recipient);
    // The answer without a leading reasoning block or an enclosing code fence.
    static QString cleanAnswer(const QString& text);

private:
    Config m_config;
    std::shared_ptr<BackendHttpClient> m_http;
};

} // namespace penwick
