#include "ui/settings/EndpointSettingsModel.h"

#include "ai/AIBackendSettings.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "platform/ai/TemplateModel.h"
#include "platform/keychain/Keychain.h"

#include <QDataStream>
#include <QPointer>

#include <optional>

namespace penwick {

namespace {

const Log::Category kCategory = Log::Category::settings;

// The reader's reason, as a sentence for the card; empty for none.
QString asSentence(QString reason) {
    if (reason.isEmpty())
        return reason;
    reason[0] = reason[0].toUpper();
    return reason + QLatin1Char('.');
}

// "A", "A and B", "A, B and C".
QString listed(const QStringList& names) {
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.back();
}

} // namespace

// What one service's settings differ in; the flow of the card is the model's.
struct EndpointSettingsModel::Profile {
    // The preferences of the fields; no backend key for a service without a choice of backend.
    QStringView backendKey;
    QStringView endpointKey;
    QStringView modelKey;
    // The key's keyring account; empty: the backend's name.
    QStringView keyAccount;
    // The variables that win over the fields, as AIBackendSettings reads them.
    QStringList environmentVariables;
    // Whether Test connection tries what the environment names over the fields, as the service
    // will, or the fields alone.
    bool testsTheEnvironment = false;
    // The status once settings that turn the service off are saved.
    QString offStatus;
    // Why there is nothing to test while the fields turn the service off; empty: not set up.
    QString offProblem;
    // The log's names of the card's saving and testing.
    QString savedEvent;
    QString testedEvent;
    // What the service uses, read from `settings`.
    QString (*inUse)(const AIBackendSettings& settings);
    // Why `settings` name no usable service, in the reader's words; empty when they do.
    QString (*reason)(const AIBackendSettings& settings);
    // A typed key over the one the settings read.
    void (*takeKey)(AIBackendSettings& settings, const QString& key);
    // The service `settings` name; none when they name none.
    std::shared_ptr<TemplateModel> (*service)(const AIBackendSettings& settings,
                                              Scheduler& scheduler, Keychain* keychain,
                                              const std::shared_ptr<PromptTemplateLibrary>&);
    // The short request the test sends, and what the status says once it was answered.
    TemplateRequest (*testRequest)();
    QString (*connected)(const AIRecipient& recipient);
};

namespace {

QString whereSpeech(const AIRecipient& recipient) {
    return recipient.onThisComputer ? QStringLiteral("this computer (%1)").arg(recipient.host)
                                    : recipient.host;
}

// The fields as entered, read the way the service will read them once saved: with
// `environment`'s variables over them, and a typed key over both.
AIBackendSettings entered(const EndpointSettingsModel::Profile& p, bool off, const QString& backend,
                          const QString& endpoint, const QString& model, const QString& key,
                          const QProcessEnvironment& environment) {
    UserDefaults scratch;
    // Off leaves the choice to the environment, as nothing saved does.
    if (!off) {
        if (!p.backendKey.isEmpty())
            scratch.setValue(p.backendKey.toString(), backend);
        scratch.setValue(p.endpointKey.toString(), endpoint.trimmed());
        scratch.setValue(p.modelKey.toString(), model.trimmed());
    }
    AIBackendSettings settings = AIBackendSettings::read(scratch, environment);
    if (!key.trimmed().isEmpty())
        p.takeKey(settings, key.trimmed());
    return settings;
}

const EndpointSettingsModel::Profile kAIProvider = {
    .backendKey = AIBackendKeys::backend,
    .endpointKey = AIBackendKeys::baseURL,
    .modelKey = AIBackendKeys::model,
    .keyAccount = {},
    .environmentVariables = {QStringLiteral("PENWICK_AI_BACKEND"),
                             QStringLiteral("PENWICK_AI_BASE_URL"),
                             QStringLiteral("PENWICK_AI_MODEL"),
                             QStringLiteral("PENWICK_AI_API_KEY")},
    .testsTheEnvironment = true,
    .offStatus = QStringLiteral("AI features are off."),
    .offProblem = {},
    .savedEvent = QStringLiteral("AI provider saved"),
    .testedEvent = QStringLiteral("AI provider connection tested"),
    .inUse = [](const AIBackendSettings& settings) -> QString {
        const QString where = AIRecipient::of(settings.baseURL).describe();
        switch (settings.kind) {
        case AIBackendKind::chatCompletions:
            return QStringLiteral("Chat completions (OpenAI-compatible) at %1, model %2")
                .arg(where, settings.model);
        case AIBackendKind::hostedTemplates:
            return QStringLiteral("Hosted prompt gateway at %1").arg(where);
        case AIBackendKind::none:
            break;
        }
        if (settings.problem.isEmpty())
            return QStringLiteral("Not set up");
        return QStringLiteral("Not set up: ") + settings.problem;
    },
    .reason = [](const AIBackendSettings& settings) -> QString { return settings.problem; },
    .takeKey = [](AIBackendSettings& settings,
                  const QString& key) { settings.environmentKey = key; },
    .service = [](const AIBackendSettings& settings, Scheduler& scheduler, Keychain* keychain,
                  const std::shared_ptr<PromptTemplateLibrary>& library)
        -> std::shared_ptr<TemplateModel> {
        return settings.kind == AIBackendKind::none
                   ? nullptr
                   : makeTemplateModel(settings, scheduler, keychain, library);
    },
    .testRequest = []() -> TemplateRequest {
        TemplateRequest request;
        request.templateID = QStringLiteral("custom-v1-0-0");
        request.variables = {
            {QStringLiteral("instruction"), QStringLiteral("Answer with OK only.")},
            {QStringLiteral("text"), QStringLiteral("OK")}};
        request.timeoutSeconds = 20;
        return request;
    },
    .connected = [](const AIRecipient& recipient) -> QString {
        return QStringLiteral("Connected: %1 answered.").arg(recipient.describe());
    },
};

const EndpointSettingsModel::Profile kSpeechToText = {
    .backendKey = {},
    .endpointKey = AIBackendKeys::transcriptionBaseURL,
    .modelKey = AIBackendKeys::transcriptionModel,
    .keyAccount = AIBackendKeys::speechToTextAccount,
    .environmentVariables = {QStringLiteral("PENWICK_AI_TRANSCRIPTION_BASE_URL"),
                             QStringLiteral("PENWICK_AI_TRANSCRIPTION_MODEL"),
                             QStringLiteral("PENWICK_AI_TRANSCRIPTION_API_KEY")},
    .testsTheEnvironment = false,
    .offStatus = QStringLiteral("Dictation has no speech-to-text service."),
    .offProblem = QStringLiteral("Enter the speech-to-text service's address, such as "
                                 "http://127.0.0.1:8080/v1."),
    .savedEvent = QStringLiteral("Speech-to-text endpoint saved"),
    .testedEvent = QStringLiteral("Speech-to-text connection tested"),
    .inUse = [](const AIBackendSettings& settings) -> QString {
        const AIBackendSettings::Transcription& t = settings.transcription;
        if (!t.problem.isEmpty())
            return QStringLiteral("Not set up: ") + t.problem;
        if (!t.isSet())
            return QStringLiteral("Not set up");
        return QStringLiteral("the speech-to-text service at %1, model %2")
            .arg(whereSpeech(AIRecipient::of(t.baseURL)),
                 t.model.isEmpty() ? QStringLiteral("whisper-1") : t.model);
    },
    .reason = [](const AIBackendSettings& settings) -> QString {
        return settings.transcription.problem;
    },
    .takeKey = [](AIBackendSettings& settings,
                  const QString& key) { settings.transcription.environmentKey = key; },
    .service = [](const AIBackendSettings& settings, Scheduler& scheduler, Keychain* keychain,
                  const std::shared_ptr<PromptTemplateLibrary>&) -> std::shared_ptr<TemplateModel> {
        return makeSpeechToTextModel(settings, scheduler, keychain);
    },
    .testRequest = []() -> TemplateRequest {
        TemplateRequest request;
        request.templateID = QStringLiteral("transcribe-test");
        request.variables = {
            {QStringLiteral("audio_contents"),
             QString::fromLatin1(EndpointSettingsModel::silentRecording().toBase64())},
            {QStringLiteral("audio_mime_type"), QStringLiteral("audio/wav")}};
        request.timeoutSeconds = 20;
        return request;
    },
    .connected = [](const AIRecipient& recipient) -> QString {
        return QStringLiteral("Connected: the speech-to-text service at %1 transcribed a test "
                              "recording.")
            .arg(whereSpeech(recipient));
    },
};

} // namespace

const EndpointSettingsModel::Profile& EndpointSettingsModel::aiProvider() {
    return kAIProvider;
}

const EndpointSettingsModel::Profile& EndpointSettingsModel::speechToText() {
    return kSpeechToText;
}

EndpointSettingsModel::EndpointSettingsModel(const Profile& profile, Dependencies dependencies,
                                             QObject* parent)
    : QObject(parent), m_p(profile), m_d(std::move(dependencies)) {
    reload();
}

EndpointSettingsModel::~EndpointSettingsModel() = default;

bool EndpointSettingsModel::hasBackendChoice() const {
    return !m_p.backendKey.isEmpty();
}

void EndpointSettingsModel::reload() {
    const UserDefaults& d = *m_d.defaults;
    m_endpoint = d.stringValue(m_p.endpointKey.toString()).value_or(QString());
    m_model = d.stringValue(m_p.modelKey.toString()).value_or(QString());
    if (hasBackendChoice()) {
        // Nothing stored: a chat endpoint once an address is, as the service reads it.
        const QString stored = d.stringValue(m_p.backendKey.toString()).value_or(QString());
        m_backend = stored.isEmpty()
                        ? (m_endpoint.trimmed().isEmpty() ? QStringLiteral("none")
                                                          : QStringLiteral("chat_completions"))
                        : AIBackendSettings::name(AIBackendSettings::kindNamed(stored));
    }
    m_typedKey.clear();
    Q_EMIT changed();
}

QString EndpointSettingsModel::inUse() const {
    return m_p.inUse(AIBackendSettings::read(*m_d.defaults, m_d.environment));
}

QString EndpointSettingsModel::inUseSource() const {
    QStringList set;
    for (const QString& variable : m_p.environmentVariables) {
        if (!m_d.environment.value(variable).trimmed().isEmpty())
            set << variable;
    }
    if (set.isEmpty())
        return {};
    return QStringLiteral("Set by %1 in the environment Penwick was started with, which %2 over "
                          "the settings below.")
        .arg(listed(set), set.size() == 1 ? QStringLiteral("wins") : QStringLiteral("win"));
}

void EndpointSettingsModel::setBackend(const QString& backend) {
    if (hasBackendChoice() && backend != m_backend) {
        m_backend = backend;
        Q_EMIT changed();
    }
}

void EndpointSettingsModel::setEndpoint(const QString& endpoint) {
    if (endpoint != m_endpoint) {
        m_endpoint = endpoint;
        Q_EMIT changed();
    }
}

void EndpointSettingsModel::setModel(const QString& model) {
    if (model != m_model) {
        m_model = model;
        Q_EMIT changed();
    }
}

bool EndpointSettingsModel::endpointApplies() const {
    return !hasBackendChoice() || AIBackendSettings::kindNamed(m_backend) != AIBackendKind::none;
}

bool EndpointSettingsModel::modelApplies() const {
    return !hasBackendChoice() ||
           AIBackendSettings::kindNamed(m_backend) == AIBackendKind::chatCompletions;
}

void EndpointSettingsModel::setStatus(const QString& status, bool isError) {
    m_status = status;
    m_statusIsError = isError;
    Q_EMIT changed();
}

bool EndpointSettingsModel::isOff() const {
    return hasBackendChoice() ? AIBackendSettings::kindNamed(m_backend) == AIBackendKind::none
                              : m_endpoint.trimmed().isEmpty();
}

QString EndpointSettingsModel::problem() const {
    if (isOff())
        return m_p.offProblem;
    return asSentence(
        m_p.reason(entered(m_p, false, m_backend, m_endpoint, m_model, {}, QProcessEnvironment())));
}

Task<bool> EndpointSettingsModel::save() {
    if (m_busy)
        co_return false;
    // Settings that turn the service off are saved as they are.
    if (const QString why = problem(); !why.isEmpty() && !isOff()) {
        setStatus(why, true);
        co_return false;
    }
    const QString key = m_typedKey.trimmed();
    if (!key.isEmpty()) {
        if (!m_d.keychain) {
            setStatus(QStringLiteral("The key could not be stored in the keyring. ") +
                          keychainstatus::advice(keychainstatus::kNotAvailable),
                      true);
            co_return false;
        }
        m_busy = true;
        Q_EMIT changed();
        const QPointer<EndpointSettingsModel> self(this);
        const QString account =
            m_p.keyAccount.isEmpty()
                ? AIBackendSettings::name(AIBackendSettings::kindNamed(m_backend))
                : m_p.keyAccount.toString();
        std::optional<QString> failure;
        try {
            co_await AIBackendSettings::storeAPIKey(*m_d.keychain, account, key);
        } catch (const Error& error) {
            failure = error.userMessage();
        }
        if (!self)
            co_return false;
        m_busy = false;
        if (failure) {
            setStatus(*failure, true);
            co_return false;
        }
        m_typedKey.clear();
    }
    UserDefaults& d = *m_d.defaults;
    Log::Metadata logged{{QStringLiteral("host"), AIRecipient::of(QUrl(m_endpoint.trimmed())).host},
                         {QStringLiteral("keyStored"), booleanText(!key.isEmpty())}};
    if (hasBackendChoice()) {
        d.setValue(m_p.backendKey.toString(), m_backend);
        logged.insert(QStringLiteral("backend"), m_backend);
    }
    d.setValue(m_p.endpointKey.toString(), m_endpoint.trimmed());
    d.setValue(m_p.modelKey.toString(), m_model.trimmed());
    Log::info(kCategory, m_p.savedEvent, logged);
    if (m_d.applySaved)
        m_d.applySaved();
    setStatus(isOff() ? m_p.offStatus : QStringLiteral("Saved."), false);
    co_return true;
}

Task<bool> EndpointSettingsModel::testConnection() {
    if (m_busy)
        co_return false;
    const AIBackendSettings settings =
        entered(m_p, isOff(), m_backend, m_endpoint, m_model, m_typedKey,
                m_p.testsTheEnvironment ? m_d.environment : QProcessEnvironment());
    const std::shared_ptr<TemplateModel> service =
        m_p.service(settings, *m_d.scheduler, m_d.keychain, m_d.library);
    if (!service) {
        QString why = asSentence(m_p.reason(settings));
        if (why.isEmpty())
            why = isOff() && !m_p.offProblem.isEmpty() ? m_p.offProblem
                                                       : TemplateModelError::notConfiguredMessage();
        setStatus(why, true);
        co_return false;
    }
    const AIRecipient recipient = service->recipient();
    m_busy = true;
    setStatus(QStringLiteral("Testing…"), false);
    const QPointer<EndpointSettingsModel> self(this);
    const TemplateRequest request = m_p.testRequest();
    std::optional<QString> failure;
    try {
        (void)co_await service->generate(request, CancellationToken());
    } catch (const Error& error) {
        failure = error.userMessage();
    }
    if (!self)
        co_return false;
    m_busy = false;
    Log::Metadata logged{{QStringLiteral("host"), recipient.host},
                         {QStringLiteral("ok"), booleanText(!failure)}};
    if (hasBackendChoice())
        logged.insert(QStringLiteral("backend"), m_backend);
    Log::info(kCategory, m_p.testedEvent, logged);
    if (failure) {
        setStatus(*failure, true);
        co_return false;
    }
    setStatus(m_p.connected(recipient), false);
    co_return true;
}

QByteArray EndpointSettingsModel::silentRecording() {
    constexpr quint32 rate = 16000;
    constexpr quint32 samples = rate / 2;
    constexpr quint32 dataBytes = samples * 2;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    const QByteArray silence(int(dataBytes), '\0');
    out.writeRawData(silence.constData(), int(silence.size()));
    return wav;
}

} // namespace penwick
