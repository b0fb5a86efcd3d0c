#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Error.h"
#include "foundation/Task.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace penwick {

// Who receives the text that a backend is given: what the consent screen names.
struct AIRecipient {
    // Host and, when not the scheme's default, port ("api.example.com", "localhost:11434");
    // empty when no backend is configured.
    QString host;
    // The backend runs on this computer (a loopback address).
    bool onThisComputer = false;

    // "api.example.com", or "a model on this computer (localhost:11434)"; empty when no host.
    QString describe() const;

    static AIRecipient of(const QUrl& endpoint);
    friend bool operator==(const AIRecipient&, const AIRecipient&) = default;
};

// One run of a prompt template: which template, and the text of each of its variables.
struct TemplateRequest {
    QString templateID;
    QMap<QString, QString> variables;
    // How long the backend may take before the run fails.
    double timeoutSeconds = 180;
};

// What a backend answered.
struct TemplateResponse {
    // None when the answer carried no text at all.
    std::optional<QString> text;
    // Tokens of the prompt and of the answer as the backend counted them; 0 when not reported.
    qint64 promptTokenCount = 0;
    qint64 candidatesTokenCount = 0;
};

// Why a backend could not run a template. The message is a sentence for the user; it never holds
// the prompt, the inputs or the answer.
class TemplateModelError : public Error {
public:
    enum class Kind {
        // No backend, or one without what it needs (address, model, key).
        notConfigured = 1,
        // The key would travel over plain HTTP to another computer.
        insecureEndpoint,
        // No prompt template of that identifier, or one that does not read.
        unknownTemplate,
        // The template needs a variable that the request lacks.
        missingVariable,
        // The connection failed or broke off.
        network,
        // No answer within the request's time-out.
        timedOut,
        // The backend refused for now (HTTP 429).
        rateLimited,
        // The backend answered with an error status.
        server,
        // The answer is not what the protocol promises, or larger than allowed.
        badResponse,
    };

    TemplateModelError(Kind kind, QString message, int httpStatus = 0,
                       std::optional<double> retryAfter = std::nullopt);

    Kind kind() const { return m_kind; }
    // The HTTP status of a server or rate-limit refusal; 0 otherwise.
    int httpStatus() const { return m_httpStatus; }
    // Seconds the backend asked to wait (Retry-After), when it said.
    std::optional<double> retryAfter() const { return m_retryAfter; }

    // "AI is not set up. ..." naming where to set it up.
    static QString notConfiguredMessage();

private:
    Kind m_kind;
    int m_httpStatus = 0;
    std::optional<double> m_retryAfter;
};

// The seam in place of the hosted prompt-template gateway: runs the prompt template
// `templateID` with text variables and returns the generated text.
//
// generate() is called and resumes on the main thread. It fails with TemplateModelError, or with
// CancelledError once `token` is cancelled (the transfer is then aborted and nothing that arrives
// later is used). A run that takes longer than the request's time-out fails with a timedOut
// TemplateModelError, measured on the backend's scheduler.
class TemplateModel {
public:
    virtual ~TemplateModel() = default;

    virtual Task<TemplateResponse> generate(TemplateRequest request, CancellationToken token) = 0;

    // False for the stand-in used when nothing is configured: every run then fails at once.
    virtual bool isConfigured() const { return true; }
    // Whether the backend's model can hear a recording (the transcription templates carry
    // audio). A chat model takes none unless its settings say it does.
    virtual bool acceptsAudio() const { return true; }
    virtual AIRecipient recipient() const = 0;
    // For logs: "hosted_templates", "chat_completions" or "none".
    virtual QString backendName() const = 0;
};

// The backend when none is configured: every run fails at once with notConfigured and nothing
// is sent anywhere.
class UnconfiguredTemplateModel final : public TemplateModel {
public:
    Task<TemplateResponse> generate(TemplateRequest request, CancellationToken token) override;
    bool isConfigured() const override { return false; }
    bool acceptsAudio() const override { return false; }
    AIRecipient recipient() const override { return {}; }
    QString backendName() const override { return QStringLiteral("none"); }
};

// Whether `url` names this computer: a loopback address, or "localhost" and its subdomains.
bool isLoopbackEndpoint(const QUrl& url);

} // namespace penwick
