#include "ui/settings/SpeechToTextSettingsModel.h"

#include "ai/AIBackendSettings.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "platform/ai/TemplateModel.h"
#include "platform/keychain/Keychain.h"

#include <QDataStream>
#include <QPointer>

namespace penwick {

namespace {

const Log::Category kCategory = Log::Category::settings;

// The endpoint as entered, read the way dictation will read it once saved.
AIBackendSettings entered(const QString& endpoint, const QString& model, const QString& key) {
    UserDefaults scratch;
    scratch.setValue(AIBackendKeys::transcriptionBaseURL.toString(), endpoint.trimmed());
    scratch.setValue(AIBackendKeys::transcriptionModel.toString(), model.trimmed());
    AIBackendSettings settings = AIBackendSettings::read(scratch, QProcessEnvironment());
    settings.transcription.environmentKey = key.trimmed();
    return settings;
}

QString where(const AIRecipient& recipient) {
    return recipient.onThisComputer ? QStringLiteral("this computer (%1)").arg(recipient.host)
                                    : recipient.host;
}

} // namespace

SpeechToTextSettingsModel::SpeechToTextSettingsModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_d(std::move(dependencies)) {
    reload();
}

void SpeechToTextSettingsModel::reload() {
    const UserDefaults& d = *m_d.defaults;
    m_endpoint = d.stringValue(AIBackendKeys::transcriptionBaseURL.toString()).value_or(QString());
    m_model = d.stringValue(AIBackendKeys::transcriptionModel.toString()).value_or(QString());
    m_typedKey.clear();
    Q_EMIT changed();
}

void SpeechToTextSettingsModel::setEndpoint(const QString& endpoint) {
    if (endpoint != m_endpoint) {
        m_endpoint = endpoint;
        Q_EMIT changed();
    }
}

void SpeechToTextSettingsModel::setModel(const QString& model) {
    if (model != m_model) {
        m_model = model;
        Q_EMIT changed();
    }
}

void SpeechToTextSettingsModel::setStatus(const QString& status, bool isError) {
    m_status = status;
    m_statusIsError = isError;
    Q_EMIT changed();
}

QString SpeechToTextSettingsModel::inUse() const {
    const AIBackendSettings::Transcription t =
        AIBackendSettings::read(*m_d.defaults, m_d.environment).transcription;
    if (!t.problem.isEmpty())
        return QStringLiteral("Not set up: ") + t.problem;
    if (!t.isSet())
        return QStringLiteral("Not set up");
    return QStringLiteral("the speech-to-text service at %1, model %2")
        .arg(where(AIRecipient::of(t.baseURL)),
             t.model.isEmpty() ? QStringLiteral("whisper-1") : t.model);
}

QString SpeechToTextSettingsModel::inUseSource() const {
    QStringList set;
    for (const char* variable :
         {"PENWICK_AI_TRANSCRIPTION_BASE_URL", "PENWICK_AI_TRANSCRIPTION_MODEL",
          "PENWICK_AI_TRANSCRIPTION_API_KEY"}) {
        if (!m_d.environment.value(QString::fromLatin1(variable)).trimmed().isEmpty())
            set << QString::fromLatin1(variable);
    }
    if (set.isEmpty())
        return {};
    return QStringLiteral("Set by %1 in the environment Penwick was started with, which %2 over "
                          "the settings below.")
        .arg(set.join(QStringLiteral(" and ")),
             set.size() == 1 ? QStringLiteral("wins") : QStringLiteral("win"));
}

QString SpeechToTextSettingsModel::problem() const {
    if (m_endpoint.trimmed().isEmpty())
        return QStringLiteral("Enter the speech-to-text service's address, such as "
                              "http://127.0.0.1:8080/v1.");
    const AIBackendSettings settings = entered(m_endpoint, m_model, {});
    if (settings.transcription.problem.isEmpty())
        return {};
    QString reason = settings.transcription.problem;
    reason[0] = reason[0].toUpper();
    return reason + QLatin1Char('.');
}

Task<bool> SpeechToTextSettingsModel::save() {
    if (m_busy)
        co_return false;
    // An empty address turns the endpoint off.
    if (const QString why = problem(); !why.isEmpty() && !m_endpoint.trimmed().isEmpty()) {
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
        const QPointer<SpeechToTextSettingsModel> self(this);
        std::optional<QString> failure;
        try {
            co_await AIBackendSettings::storeAPIKey(
                *m_d.keychain, AIBackendKeys::speechToTextAccount.toString(), key);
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
    d.setValue(AIBackendKeys::transcriptionBaseURL.toString(), m_endpoint.trimmed());
    d.setValue(AIBackendKeys::transcriptionModel.toString(), m_model.trimmed());
    Log::info(kCategory, QStringLiteral("Speech-to-text endpoint saved"),
              {{QStringLiteral("host"), AIRecipient::of(QUrl(m_endpoint.trimmed())).host},
               {QStringLiteral("keyStored"), booleanText(!key.isEmpty())}});
    if (m_d.applySaved)
        m_d.applySaved();
    setStatus(m_endpoint.trimmed().isEmpty() ? QStringLiteral("Dictation has no speech-to-text "
                                                              "service.")
                                             : QStringLiteral("Saved."),
              false);
    co_return true;
}

Task<bool> SpeechToTextSettingsModel::testConnection() {
    if (m_busy)
        co_return false;
    if (const QString why = problem(); !why.isEmpty()) {
        setStatus(why, true);
        co_return false;
    }
    const AIBackendSettings settings = entered(m_endpoint, m_model, m_typedKey);
    const std::shared_ptr<TemplateModel> service =
        makeSpeechToTextModel(settings, *m_d.scheduler, m_d.keychain);
    if (!service) {
        setStatus(problem(), true);
        co_return false;
    }
    const AIRecipient recipient = service->recipient();
    m_busy = true;
    setStatus(QStringLiteral("Testing…"), false);
    const QPointer<SpeechToTextSettingsModel> self(this);
    TemplateRequest request;
    request.templateID = QStringLiteral("transcribe-test");
    request.variables = {
        {QStringLiteral("audio_contents"), QString::fromLatin1(silentRecording().toBase64())},
        {QStringLiteral("audio_mime_type"), QStringLiteral("audio/wav")}};
    request.timeoutSeconds = 20;
    std::optional<QString> failure;
    try {
        (void)co_await service->generate(request, CancellationToken());
    } catch (const Error& error) {
        failure = error.userMessage();
    }
    if (!self)
        co_return false;
    m_busy = false;
    Log::info(
        kCategory, QStringLiteral("Speech-to-text connection tested"),
        {{QStringLiteral("host"), recipient.host}, {QStringLiteral("ok"), booleanText(!failure)}});
    if (failure) {
        setStatus(*failure, true);
        co_return false;
    }
    setStatus(QStringLiteral("Connected: the speech-to-text service at %1 transcribed a test "
                             "recording.")
                  .arg(where(recipient)),
              false);
    co_return true;
}

QByteArray SpeechToTextSettingsModel::silentRecording() {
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
