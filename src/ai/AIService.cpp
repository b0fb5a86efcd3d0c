#include "ai/AIService.h"

#include "ai/AIRemoteConfigManager.h"
#include "ai/AIText.h"
#include "foundation/CancellationToken.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::ai;

qint64 millisecondsSince(const Scheduler& scheduler, MonoTime start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - start).count();
}

// The run on the backend, kept apart from the service so that it touches nothing of it while
// it waits: the service may be gone when the backend answers.
Task<AIResponse> runTemplate(std::shared_ptr<TemplateModel> model, TemplateRequest request,
                             AIFeature feature, QUuid requestID, const Clock& clock,
                             CancellationToken token) {
    const TemplateResponse answer = co_await model->generate(std::move(request), token);
    if (token.isCancelled()) {
        throw CancelledError();
    }
    if (!answer.text || answer.text->isEmpty()) {
        throw AIError::generationFailed(QStringLiteral("Empty response from model"));
    }
    co_return AIResponse{requestID,
                         feature,
                         *answer.text,
                         answer.promptTokenCount,
                         answer.candidatesTokenCount,
                         clock.currentDateTime()};
}

Task<AIResponse> generateThrough(QPointer<AIService> service, AIFeature feature, AIInputs inputs) {
    if (!service) {
        throw AIError::generationFailed(QStringLiteral("AI service not available"));
    }
    AIResponse response = co_await service->generate(feature, std::move(inputs));
    co_return response;
}

QString describe(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error)) {
        return e->userMessage();
    }
    return QString::fromUtf8(error.what());
}

} // namespace

AIService::AIService(Collaborators c, QObject* parent)
    : QObject(parent), m_configManager(c.configManager),
      m_model(c.model ? std::move(c.model) : std::make_shared<UnconfiguredTemplateModel>()),
      m_speechModel(std::move(c.speechModel)), m_defaults(c.defaults), m_scheduler(c.mainThread),
      m_clock(c.clock), m_normalizeAudio(std::move(c.normalizeAudio)) {
    m_hasAcceptedAIConsent.setValue(storedConsentApplies());
    Log::debug(kCategory, QStringLiteral("AIService initialized"));
}

AIService::~AIService() {
    if (m_idleReset != 0) {
        m_scheduler.cancel(m_idleReset);
    }
    if (m_current) {
        m_current->cancel();
    }
}

bool AIService::storedConsentApplies() const {
    const std::optional<QVariant> consent = m_defaults.value(kConsentKey);
    if (!consent || !UserDefaults::readAsBoolean(*consent)) {
        return false;
    }
    // Consent stored without a recipient was given before recipients were recorded, or set
    // directly; it applies to whichever backend is set up.
    const QString givenFor = m_defaults.stringValue(kConsentRecipientKey).value_or(QString());
    const QString current = currentConsentRecipient();
    return givenFor.isEmpty() || current.isEmpty() || givenFor == current;
}

QString AIService::currentConsentRecipient() const {
    const QString backend = consentRecipient(recipient());
    const QString speech = m_speechModel ? consentRecipient(m_speechModel->recipient()) : QString();
    if (speech.isEmpty() || speech == backend) {
        return backend;
    }
    return backend.isEmpty() ? speech : backend + QStringLiteral(", ") + speech;
}

AIRecipient AIService::audioRecipient() const {
    return m_speechModel ? m_speechModel->recipient() : recipient();
}

QString AIService::speechToTextNeededMessage() {
    return QStringLiteral("Dictation needs a speech-to-text service. Set one up in Settings → "
                          "Tools → AI provider, under Speech-to-text, then try again.");
}

QString AIService::audioProblem() const {
    if (m_speechModel) {
        return {};
    }
    if (!isConfigured()) {
        return speechToTextNeededMessage();
    }
    if (!m_model->acceptsAudio()) {
        return QStringLiteral("Dictation needs a speech-to-text service: the AI model at %1 "
                              "cannot take audio. Set one up in Settings → Tools → AI provider, "
                              "under Speech-to-text, then try again.")
            .arg(recipient().host);
    }
    return {};
}

void AIService::setSpeechModel(std::shared_ptr<TemplateModel> model) {
    if (model == m_speechModel) {
        return;
    }
    m_speechModel = std::move(model);
    if (m_hasAcceptedAIConsent && !storedConsentApplies()) {
        m_hasAcceptedAIConsent = false;
        Log::info(kCategory,
                  QStringLiteral("AI consent needed again — the speech-to-text endpoint changed"));
    }
    Q_EMIT speechModelChanged();
}

QString AIService::consentRecipient(const AIRecipient& recipient) {
    if (recipient.host.isEmpty()) {
        return {};
    }
    return recipient.onThisComputer ? QStringLiteral("this computer") : recipient.host;
}

void AIService::acceptConsent() {
    // Agreeing while no provider is set up names nobody, so it is not kept: the provider set up
    // later is named and agreed to before any text goes to it.
    if (const QString to = currentConsentRecipient(); !to.isEmpty()) {
        m_defaults.setValue(kConsentKey, true);
        m_defaults.setValue(kConsentRecipientKey, to);
    }
    m_hasAcceptedAIConsent = true;
    Log::info(kCategory, QStringLiteral("User accepted AI content processing consent"));
}

void AIService::setTemplateModel(std::shared_ptr<TemplateModel> model) {
    if (!model) {
        model = std::make_shared<UnconfiguredTemplateModel>();
    }
    if (model == m_model) {
        return;
    }
    m_model = std::move(model);
    if (m_hasAcceptedAIConsent && !storedConsentApplies()) {
        m_hasAcceptedAIConsent = false;
        Log::info(kCategory, QStringLiteral("AI consent needed again — the AI provider changed"),
                  {{QStringLiteral("backend"), m_model->backendName()}});
    }
    Q_EMIT templateModelChanged();
}

QString AIService::consentDisclosure() const {
    const QString to = recipient().describe();
    if (!isConfigured() || to.isEmpty()) {
        return {};
    }
    return QStringLiteral("The text you use with AI tools is sent to %1 to be processed.").arg(to);
}

void AIService::setRunning(bool running) {
    if (m_running != running) {
        m_running = running;
        Q_EMIT requestRunningChanged();
    }
}

AIService::Generator AIService::generator() {
    QPointer<AIService> self(this);
    return [self](AIFeature feature, AIInputs inputs) {
        return generateThrough(self, feature, std::move(inputs));
    };
}

QString AIService::inputSummary(const AIInputs& inputs) {
    QStringList parts;
    for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) {
        parts.append(it.key() + u'=' + QString::number(AIText::characterCount(it.value())));
    }
    return parts.join(u',');
}

Task<AIResponse> AIService::generate(AIFeature feature, AIInputs inputs,
                                     std::optional<QString> templateID) {
    const QString featureName = AIFeatures::rawValue(feature);
    const Log::Metadata featureOnly{{QStringLiteral("feature"), featureName}};

    // A recording goes to the speech-to-text endpoint when there is one.
    const bool toSpeech = m_speechModel && (feature == AIFeature::transcribe ||
                                            feature == AIFeature::replyModeTranscribe);
    // Refusals change nothing: no state, no rate window, nothing sent.
    if (toSpeech ? !m_speechModel->isConfigured() : !isConfigured()) {
        Log::warning(kCategory, QStringLiteral("AI generation blocked — AI is not set up"),
                     featureOnly);
        throw AIError::notConfigured();
    }
    if (!m_hasAcceptedAIConsent) {
        Log::warning(kCategory, QStringLiteral("AI generation blocked — consent not accepted"),
                     featureOnly);
        throw AIError::consentRequired();
    }
    if (std::none_of(inputs.cbegin(), inputs.cend(), AIText::hasVisibleCharacter)) {
        Log::warning(kCategory, QStringLiteral("AI generation blocked — empty input"), featureOnly);
        throw AIError::emptyInput();
    }
    const MonoTime now = m_scheduler.now();
    if (m_lastRequestTime) {
        const double elapsed = std::chrono::duration<double>(now - *m_lastRequestTime).count();
        if (elapsed < kRateLimitInterval) {
            const double retryAfter = kRateLimitInterval - elapsed;
            Log::warning(kCategory, QStringLiteral("AI generation rate-limited"),
                         {{QStringLiteral("retryAfter"), QString::asprintf("%.1f", retryAfter)}});
            throw AIError::rateLimited(retryAfter);
        }
    }

    // Accepted. Numbered first, so the request before it no longer counts as current even when
    // its cancellation ends it at once, inside the cancel below.
    const quint64 generation = ++m_generation;
    if (const std::shared_ptr<CancellationSource> previous = std::exchange(m_current, nullptr)) {
        previous->cancel();
    }
    if (m_idleReset != 0) {
        m_scheduler.cancel(m_idleReset);
        m_idleReset = 0;
    }
    const QString usedTemplateID = templateID ? *templateID : m_configManager.templateID(feature);
    const AIRequest request{QUuid::createUuid(), feature, inputs, usedTemplateID,
                            m_clock.currentDateTime()};
    m_lastRequest = request;
    Q_EMIT lastRequestChanged();
    if (m_lastRequestTime != now) {
        m_lastRequestTime = now;
        Q_EMIT lastRequestTimeChanged();
    }
    Log::info(kCategory, QStringLiteral("AI generation started"),
              {{QStringLiteral("feature"), featureName},
               {QStringLiteral("templateID"), usedTemplateID},
               {QStringLiteral("inputs"), inputSummary(inputs)}});
    setStatus(AIServiceStatus::preparing());
    auto source = std::make_shared<CancellationSource>();
    m_current = source;
    setRunning(true);

    QPointer<AIService> self(this);
    Scheduler& scheduler = m_scheduler;
    const std::shared_ptr<TemplateModel> model = toSpeech ? m_speechModel : m_model;
    setStatus(AIServiceStatus::generating(feature));
    std::optional<AIResponse> response;
    std::exception_ptr failure;
    TemplateRequest run{usedTemplateID, std::move(inputs), kRequestTimeoutSeconds};
    const CancellationToken token = source->token();
    try {
        // Named arguments: g++ 12 mishandles temporaries inside an awaited call.
        response = co_await runTemplate(model, std::move(run), feature, request.id, m_clock, token);
    } catch (...) {
        failure = std::current_exception();
    }

    // Only the latest accepted request speaks for the service's state.
    const bool current = self && self->m_generation == generation;
    if (current) {
        self->m_current.reset();
        self->setRunning(false);
    }
    const QString duration = QString::number(millisecondsSince(scheduler, now));

    if (response) {
        if (current) {
            self->m_lastResponse = *response;
            Q_EMIT self->lastResponseChanged();
            self->setStatus(AIServiceStatus::completed());
            self->m_idleReset = scheduler.postAfter(seconds(kIdleResetSeconds), [self, generation] {
                if (!self) {
                    return;
                }
                self->m_idleReset = 0;
                if (self->m_generation == generation &&
                    self->m_status.value().kind == AIServiceStatus::Kind::completed) {
                    self->setStatus(AIServiceStatus::idle());
                }
            });
        }
        Log::info(kCategory, QStringLiteral("AI generation completed"),
                  {{QStringLiteral("feature"), featureName},
                   {QStringLiteral("responseLength"),
                    QString::number(AIText::characterCount(response->text))},
                   {QStringLiteral("inputTokens"), QString::number(response->inputTokens)},
                   {QStringLiteral("outputTokens"), QString::number(response->outputTokens)},
                   {QStringLiteral("durationMs"), duration}});
        co_return *response;
    }

    enum class Road { cancelled, aiError, unexpected } road = Road::unexpected;
    std::optional<AIError> aiError;
    std::optional<LogError> logError;
    QString description;
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        road = Road::cancelled;
    } catch (const AIError& e) {
        road = e.kind() == AIError::Kind::cancelled ? Road::cancelled : Road::aiError;
        aiError = e;
        logError = LogError(e);
    } catch (const std::exception& e) {
        description = describe(e);
        logError = LogError(e);
    } catch (...) {
        description = QStringLiteral("An unknown error occurred.");
    }

    switch (road) {
    case Road::cancelled:
        if (current) {
            self->setStatus(AIServiceStatus::idle());
        }
        Log::info(kCategory, QStringLiteral("AI generation cancelled"), featureOnly);
        throw AIError::cancelled();
    case Road::aiError:
        if (current) {
            self->setStatus(AIServiceStatus::failed(aiError->userMessage()));
        }
        Log::log(Log::Level::error, kCategory, QStringLiteral("AI generation failed"), logError,
                 Log::Metadata{{QStringLiteral("feature"), featureName},
                               {QStringLiteral("stage"), QStringLiteral("generation")},
                               {QStringLiteral("error"), aiError->caseDescription()},
                               {QStringLiteral("durationMs"), duration}});
        throw *aiError;
    case Road::unexpected:
        break;
    }
    if (current) {
        self->setStatus(AIServiceStatus::failed(description));
    }
    Log::log(Log::Level::error, kCategory,
             QStringLiteral("AI generation failed with unexpected error"), logError,
             Log::Metadata{{QStringLiteral("feature"), featureName},
                           {QStringLiteral("stage"), QStringLiteral("generation")},
                           {QStringLiteral("error"), description},
                           {QStringLiteral("durationMs"), duration}});
    throw AIError::generationFailed(description);
}

} // namespace penwick
