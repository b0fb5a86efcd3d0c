#pragma once

#include "platform/ai/BackendHttpClient.h"
#include "platform/ai/TemplateModel.h"

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class Scheduler;

// Where a backend gets its API key when it runs a request: none when no key is stored. Fails
// with TemplateModelError when the key store cannot be read.
using APIKeySource = std::function<Task<std::optional<QString>>()>;

// Prompt templates kept on a hosted gateway, at a configured project endpoint with a key.
//
//   POST <endpoint>/templates/<template id>:generate
//   Authorization: Bearer <key>
//   {"inputs": {"<variable>": "<text>", ...}}
//
// answered with a generate-content response:
//
//   {"candidates": [{"content": {"parts": [{"text": "..."}, ...]}}],
//    "usageMetadata": {"promptTokenCount": N, "candidatesTokenCount": M}}
//
// The text is the parts of the first candidate joined. The template id travels as one
// percent-encoded path segment. The key never travels in the clear: the endpoint must be HTTPS
// unless it is this computer.
class HostedTemplateModel final : public TemplateModel {
public:
    struct Config {
        QUrl endpoint;
        APIKeySource apiKey;
    };

    HostedTemplateModel(Config config, Scheduler& scheduler);

    Task<TemplateResponse> generate(TemplateRequest request, CancellationToken token) override;
    AIRecipient recipient() const override { return AIRecipient::of(m_config.endpoint); }
    QString backendName() const override { return QStringLiteral("hosted_templates"); }

    // The URL of one template's run.
    QUrl runURL(const QString& templateID) const;
    // The response's text and token counts; throws TemplateModelError (badResponse) for a body
    // that is not a JSON object.
    static TemplateResponse parseResponse(const QByteArray& body, const AIRecipient& recipient);

private:
    Config m_config;
    std::shared_ptr<BackendHttpClient> m_http;
};

} // namespace penwick
