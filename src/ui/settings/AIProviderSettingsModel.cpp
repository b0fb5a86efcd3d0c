#include "ui/settings/AIProviderSettingsModel.h"

#include "ai/AIBackendSettings.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "platform/ai/TemplateModel.h"
#include "platform/keychain/Keychain.h"

#include <QPointer>

namespace penwick {

namespace {

const Log::Category kCategory = Log::Category::settings;

// The settings as entered, read the way the AI service will read them once saved: with
// `environment`'s PENWICK_AI_* variables over them. A typed key wins over the environment's.
AIBackendSettings entered(const QString& backend, const QString& endpoint, const QString& model,
                          const QString& key,
                          const QProcessEnvironment& environment = QProcessEnvironment()) {
    UserDefaults scratch;
    // "None" leaves the choice to the environment, as nothing saved does.
    if (backend != QStringLiteral("none")) {
        scratch.setValue(AIBackendKeys::backend.toString(), backend);
        scratch.setValue(AIBackendKeys::baseURL.toString(), endpoint.trimmed());
        scratch.setValue(AIBackendKeys::model.toString(), model.trimmed());
    }
    AIBackendSettings settings = AIBackendSettings::read(scratch, environment);
    if (!key.trimmed().isEmpty())
        settings.environmentKey = key.trimmed();
    return settings;
}

// The reader's reason, as a sentence for the card.
QString asSentence(QString reason) {
    reason[0] = reason[0].toUpper();
    return reason + QLatin1Char('.');
}

} // namespace

AIProviderSettingsModel::AIProviderSettingsModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_d(std::move(dependencies)) {
    reload();
}

void AIProviderSettingsModel::reload() {
    const UserDefaults& d = *m_d.defaults;
    m_endpoint = d.stringValue(AIBackendKeys::baseURL.toString()).value_or(QString());
    m_model = d.stringValue(AIBackendKeys::model.toString()).value_or(QString());
    const QString stored = d.stringValue(AIBackendKeys::backend.toString()).value_or(QString());
    m_backend = stored.isEmpty()
                    ? (m_endpoint.trimmed().isEmpty() ? QStringLiteral("none")
                                                      : QStringLiteral("chat_completions"))
                    : AIBackendSettings::name(AIBackendSettings::kindNamed(stored));
    m_typedKey.clear();
    Q_EMIT changed();
}

QString AIProviderSettingsModel::inUse() const {
    const AIBackendSettings settings = AIBackendSettings::read(*m_d.defaults, m_d.environment);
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
}

QString AIProviderSettingsModel::inUseSource() const {
    QStringList set;
    for (const char* variable :
         {"PENWICK_AI_BACKEND", "PENWICK_AI_BASE_URL", "PENWICK_AI_MODEL", "PENWICK_AI_API_KEY"}) {
        if (!m_d.environment.value(QString::fromLatin1(variable)).trimmed().isEmpty())
            set << QString::fromLatin1(variable);
    }
    if (set.isEmpty())
        return {};
    const QString names = set.size() == 1 ? set.front()
                                          : set.mid(0, set.size() - 1).join(QStringLiteral(", ")) +
                                                QStringLiteral(" and ") + set.back();
    return QStringLiteral("Set by %1 in the environment Penwick was started with, which %2 over "
                          "the settings below.")
        .arg(names, set.size() == 1 ? QStringLiteral("wins") : QStringLiteral("win"));
}

void AIProviderSettingsModel::setBackend(const QString& backend) {
    if (backend != m_backend) {
        m_backend = backend;
        Q_EMIT changed();
    }
}

void AIProviderSettingsModel::setEndpoint(const QString& endpoint) {
    if (endpoint != m_endpoint) {
        m_endpoint = endpoint;
        Q_EMIT changed();
    }
}

void AIProviderSettingsModel::setModel(const QString& model) {
    if (model != m_model) {
        m_model = model;
        Q_EMIT changed();
    }
}

void AIProviderSettingsModel::setStatus(const QString& status, bool isError) {
    m_status = status;
    m_statusIsError = isError;
    Q_EMIT changed();
}

QString AIProviderSettingsModel::problem() const {
    if (m_backend == QStringLiteral("none")) {
        return {};
    }
    const AIBackendSettings settings = entered(m_backend, m_endpoint, m_model, {});
    if (settings.problem.isEmpty()) {
        return {};
    }
    return asSentence(settings.problem);
}

Task<bool> AIProviderSettingsModel::save() {
    if (m_busy) {
        co_return false;
    }
    if (const QString why = problem(); !why.isEmpty()) {
        setStatus(why, true);
        co_return false;
    }
    const AIBackendKind kind = AIBackendSettings::kindNamed(m_backend);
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
        const QPointer<AIProviderSettingsModel> self(this);
        std::optional<QString> failure;
        try {
            co_await AIBackendSettings::storeAPIKey(*m_d.keychain, kind, key);
        } catch (const Error& error) {
            failure = error.userMessage();
        }
        if (!self) {
            co_return false;
        }
        m_busy = false;
        if (failure) {
            setStatus(*failure, true);
            co_return false;
        }
        m_typedKey.clear();
    }
    UserDefaults& d = *m_d.defaults;
    d.setValue(AIBackendKeys::backend.toString(), m_backend);
    d.setValue(AIBackendKeys::baseURL.toString(), m_endpoint.trimmed());
    d.setValue(AIBackendKeys::model.toString(), m_model.trimmed());
    Log::info(kCategory, QStringLiteral("AI provider saved"),
              {{QStringLiteral("backend"), m_backend},
               {QStringLiteral("host"), AIRecipient::of(QUrl(m_endpoint.trimmed())).host},
               {QStringLiteral("keyStored"), booleanText(!key.isEmpty())}});
    if (m_d.applySaved) {
        m_d.applySaved();
    }
    setStatus(kind == AIBackendKind::none ? QStringLiteral("AI features are off.")
                                          : QStringLiteral("Saved."),
              false);
    co_return true;
}

Task<bool> AIProviderSettingsModel::testConnection() {
    if (m_busy) {
        co_return false;
    }
    // What the tools would use: the card's settings with the environment's over them, and its
    // key where none is typed.
    const AIBackendSettings settings =
        entered(m_backend, m_endpoint, m_model, m_typedKey, m_d.environment);
    if (settings.kind == AIBackendKind::none) {
        setStatus(settings.problem.isEmpty() ? TemplateModelError::notConfiguredMessage()
                                             : asSentence(settings.problem),
                  true);
        co_return false;
    }
    std::shared_ptr<TemplateModel> backend =
        makeTemplateModel(settings, *m_d.scheduler, m_d.keychain, m_d.library);
    const AIRecipient recipient = backend->recipient();
    m_busy = true;
    setStatus(QStringLiteral("Testing…"), false);
    const QPointer<AIProviderSettingsModel> self(this);
    TemplateRequest request;
    request.templateID = QStringLiteral("custom-v1-0-0");
    request.variables = {{QStringLiteral("instruction"), QStringLiteral("Answer with OK only.")},
                         {QStringLiteral("text"), QStringLiteral("OK")}};
    request.timeoutSeconds = 20;
    std::optional<QString> failure;
    try {
        TemplateResponse response = co_await backend->generate(request, CancellationToken());
        (void)response;
    } catch (const Error& error) {
        failure = error.userMessage();
    }
    if (!self) {
        co_return false;
    }
    m_busy = false;
    Log::info(kCategory, QStringLiteral("AI provider connection tested"),
              {{QStringLiteral("backend"), m_backend},
               {QStringLiteral("host"), recipient.host},
               {QStringLiteral("ok"), booleanText(!failure)}});
    if (failure) {
        setStatus(*failure, true);
        co_return false;
    }
    setStatus(QStringLiteral("Connected: %1 answered.").arg(recipient.describe()), false);
    co_return true;
}

} // namespace penwick
