#pragma once

#include "ai/AIError.h"
#include "ai/AIFeature.h"
#include "ai/AIRequest.h"
#include "ai/AIResponse.h"
#include "ai/AudioUpload.h"
#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "platform/ai/TemplateModel.h"
#include "platform/text/AttributedText.h"
#include "translation/MarkerText.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class AIRemoteConfigManager;
class CancellationSource;
class Clock;
class UserDefaults;

// Where the latest accepted request stands.
struct AIServiceStatus {
    enum class Kind { idle, preparing, generating, completed, failed };
    Kind kind = Kind::idle;
    // The feature being generated (generating).
    AIFeature feature = AIFeature::summarize;
    // The error's sentence (failed).
    QString message;

    static AIServiceStatus idle() { return {}; }
    static AIServiceStatus preparing() { return {Kind::preparing, AIFeature::summarize, {}}; }
    static AIServiceStatus generating(AIFeature f) { return {Kind::generating, f, {}}; }
    static AIServiceStatus completed() { return {Kind::completed, AIFeature::summarize, {}}; }
    static AIServiceStatus failed(QString m) { return {Kind::failed, AIFeature::summarize, m}; }

    friend bool operator==(const AIServiceStatus& a, const AIServiceStatus& b) {
        return a.kind == b.kind && (a.kind != Kind::generating || a.feature == b.feature) &&
               a.message == b.message;
    }
};

// The one road by which every AI feature reaches the AI backend. A request names an AIFeature,
// which stands for a prompt template, and passes the input texts that fill the template's
// variables. The service checks that a backend is set up, the user's consent, the input and the
// request rate, resolves the template identifier through the remote-configuration manager, runs
// the template on the backend (time-out 180 seconds) and returns an AIResponse, or throws an
// AIError whose message can be shown as it is. It owns the user's AI consent (the preference
// "ai_consent_accepted_v1") and publishes an observable status.
//
// Confined to the main thread. Requests are not queued: an accepted request cancels the one
// before it, whose caller then gets `cancelled`; only the latest accepted request writes the
// status and the last response. The rate window runs on the scheduler's monotonic clock, so
// setting the system clock back changes nothing. Log lines carry features, keys, lengths, token
// counts and timings, never input or output text.
class AIService : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        penwick::AIServiceStatus status READ status NOTIFY statusChanged BINDABLE bindableStatus)
    Q_PROPERTY(bool hasAcceptedAIConsent READ hasAcceptedAIConsent WRITE setHasAcceptedAIConsent
                   NOTIFY hasAcceptedAIConsentChanged BINDABLE bindableHasAcceptedAIConsent)
public:
    static constexpr double kRateLimitInterval = 2.0;
    static constexpr double kRequestTimeoutSeconds = 180;
    static constexpr double kIdleResetSeconds = 3;
    static constexpr qsizetype kStyleInstructionsByteCap = 8192;
    static constexpr qsizetype kStyleNameLength = 40;
    static inline const QString kConsentKey = QStringLiteral("ai_consent_accepted_v1");
    // Who the consent was given for (AIService::consentRecipient()); consent given for one
    // provider does not carry over to another.
    static inline const QString kConsentRecipientKey = QStringLiteral("ai_consent_recipient_v1");

    struct Collaborators {
        AIRemoteConfigManager& configManager;
        // The backend; UnconfiguredTemplateModel when none is set up.
        std::shared_ptr<TemplateModel> model;
        UserDefaults& defaults;
        // Where requests run; its clock measures the rate window and the time-out.
        Scheduler& mainThread;
        // Dates of requests and responses.
        const Clock& clock;
        // Audio conversion before a styled transcription; none sends the recording as it is.
        AudioUploadNormalizer normalizeAudio = {};
        // A speech-to-text endpoint beside the backend: the transcription features go there
        // instead. None: they go to the backend.
        std::shared_ptr<TemplateModel> speechModel = nullptr;
    };

    explicit AIService(Collaborators collaborators, QObject* parent = nullptr);
    ~AIService() override;

    AIServiceStatus status() const { return m_status; }
    QBindable<AIServiceStatus> bindableStatus() { return &m_status; }
    bool hasAcceptedAIConsent() const { return m_hasAcceptedAIConsent; }
    // Changes the in-memory flag only; acceptConsent() stores it.
    void setHasAcceptedAIConsent(bool value) { m_hasAcceptedAIConsent = value; }
    QBindable<bool> bindableHasAcceptedAIConsent() { return &m_hasAcceptedAIConsent; }
    const std::optional<AIRequest>& lastRequest() const { return m_lastRequest; }
    const std::optional<AIResponse>& lastResponse() const { return m_lastResponse; }
    // When the latest accepted request started, on the scheduler's monotonic clock.
    std::optional<MonoTime> lastRequestTime() const { return m_lastRequestTime; }
    // Whether the latest accepted request is still waiting for the backend.
    bool isRequestRunning() const { return m_running; }

    // Stores the consent, with the provider it is given for, and sets hasAcceptedAIConsent.
    void acceptConsent();

    // The backend and who receives the text sent to it.
    const std::shared_ptr<TemplateModel>& templateModel() const { return m_model; }
    // A backend whose recipient differs from the one the stored consent was given for clears
    // hasAcceptedAIConsent: the user must agree again before text goes to the new provider.
    void setTemplateModel(std::shared_ptr<TemplateModel> model);
    bool isConfigured() const { return m_model && m_model->isConfigured(); }
    AIRecipient recipient() const { return m_model ? m_model->recipient() : AIRecipient(); }

    // The speech-to-text endpoint, when one is set up beside the backend. Replacing it follows
    // the consent rule of setTemplateModel().
    const std::shared_ptr<TemplateModel>& speechModel() const { return m_speechModel; }
    void setSpeechModel(std::shared_ptr<TemplateModel> model);
    // Where recordings go: the speech-to-text endpoint, else the backend.
    AIRecipient audioRecipient() const;
    // Why nothing could transcribe a recording now, as a sentence for the user (no backend, or
    // a chat model that hears no audio and no speech-to-text endpoint); empty when it could.
    // Dictation asks before it records.
    QString audioProblem() const;
    // What dictation says when nothing is set up: where its speech-to-text service goes.
    static QString speechToTextNeededMessage();
    // The consent screen's sentence on where the text goes, naming the configured host;
    // empty when no backend is set up.
    QString consentDisclosure() const;
    // What the stored consent records of a recipient: "this computer" for any model on this
    // computer, otherwise its host (and port); empty when no backend is set up.
    static QString consentRecipient(const AIRecipient& recipient);
    // What the consent is given for now: the backend's recipient, joined by the speech-to-text
    // endpoint's when that is elsewhere.
    QString currentConsentRecipient() const;

    // Runs `feature` with `inputs` (the template's variable names to their texts). `templateID`,
    // when given, is used unchanged instead of the configured one. Throws AIError only.
    Task<AIResponse> generate(AIFeature feature, AIInputs inputs,
                              std::optional<QString> templateID = std::nullopt);

    // What the reply composer and other callers hold to run features: generate() on this
    // service while it exists; afterwards every call fails with generationFailed.
    using Generator = std::function<Task<AIResponse>(AIFeature, AIInputs)>;
    Generator generator();

    // --- Feature operations: each prepares its feature's inputs, runs generate() and turns the
    // answer into what its caller needs. Errors are generate()'s, unchanged.

    // Fix grammar: the rich text goes out as square-bracket marker text and comes back rebuilt
    // with its formatting.
    Task<TranslationResult> generateOnMainActor(AttributedText text,
                                                std::optional<QByteArray> annotationsData);
    // Rewrite by an instruction (feature custom: "text", "instruction").
    Task<AIResponse> rewriteOnMainActor(QString text, QString instruction);
    // Names a style from its samples; the cleaned name, possibly empty.
    Task<QString> nameStyleOnMainActor(QStringList samples);
    // Translate (feature translate: "input_text", "target_language").
    Task<AIResponse> translateOnMainActor(QString text, QString targetLanguage);
    // Styled transcription: the recording is normalised for upload, labelled with the MIME type
    // of the bytes actually sent, and sent with the style instructions cut to at most 8192 UTF-8
    // bytes of whole characters.
    Task<AIResponse> transcribeOnMainActor(QByteArray audio, QString styleInstructions);

    // The samples block of nameStyle: "EXAMPLE 1:\n<sample>", joined by an empty line.
    static QString styleSamplesInput(const QStringList& samples);
    // The style name in a model's answer: JSON unwrapped, quotes and extra blanks removed, at
    // most 40 characters.
    static QString cleanStyleName(const QString& answer);
    // "key=characters,…" over the sorted keys: what the log says of the inputs.
    static QString inputSummary(const AIInputs& inputs);

Q_SIGNALS:
    void statusChanged();
    void hasAcceptedAIConsentChanged();
    void lastRequestChanged();
    void lastResponseChanged();
    void lastRequestTimeChanged();
    void requestRunningChanged();
    void templateModelChanged();
    void speechModelChanged();

private:
    void setStatus(AIServiceStatus status) { m_status = std::move(status); }
    void setRunning(bool running);
    // The stored consent, when it was given for the current backend's recipient (or for no
    // particular one).
    bool storedConsentApplies() const;

    AIRemoteConfigManager& m_configManager;
    std::shared_ptr<TemplateModel> m_model;
    std::shared_ptr<TemplateModel> m_speechModel;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    AudioUploadNormalizer m_normalizeAudio;

    Q_OBJECT_BINDABLE_PROPERTY(AIService, AIServiceStatus, m_status, &AIService::statusChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AIService, bool, m_hasAcceptedAIConsent,
                               &AIService::hasAcceptedAIConsentChanged)
    std::optional<AIRequest> m_lastRequest;
    std::optional<AIResponse> m_lastResponse;
    std::optional<MonoTime> m_lastRequestTime;
    // The latest accepted request: its number and its cancellation.
    quint64 m_generation = 0;
    std::shared_ptr<CancellationSource> m_current;
    bool m_running = false;
    TimerId m_idleReset = 0;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::AIServiceStatus)
