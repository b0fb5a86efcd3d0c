#include "ai/AIBackendSettings.h"

#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "platform/ai/ChatTemplateModel.h"
#include "platform/ai/HostedTemplateModel.h"
#include "platform/ai/PromptTemplateLibrary.h"
#include "platform/ai/SpeechToTextModel.h"
#include "platform/ai/TemplateModel.h"
#include "platform/keychain/Keychain.h"

#include <mutex>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::ai;

QString keychainService() {
    return AIBackendKeys::keychainService.toString();
}

// A preference or its environment override, trimmed.
QString setting(const UserDefaults& defaults, const QProcessEnvironment& environment,
                const QString& variable, QStringView key, bool& fromEnvironment) {
    const QString overridden = environment.value(variable).trimmed();
    if (!overridden.isEmpty()) {
        fromEnvironment = true;
        return overridden;
    }
    return defaults.stringValue(key.toString()).value_or(QString()).trimmed();
}

// The key of one backend, looked up once: after a lookup that found a key or found none, the
// answer is kept for the life of the backend, so a local model without a key costs no keychain
// round trip (or unlock prompt) per request. A failed lookup is tried again next time.
struct KeyLookup {
    QString environmentKey;
    Keychain* keychain = nullptr;
    QString account;
    // The backend cannot work without a key, so a keychain failure is an error for it.
    bool required = false;
    std::mutex mutex;
    std::optional<std::optional<QString>> known;
};

Task<std::optional<QString>> lookUpKey(std::shared_ptr<KeyLookup> lookup) {
    if (!lookup->environmentKey.isEmpty()) {
        co_return lookup->environmentKey;
    }
    {
        std::lock_guard lock(lookup->mutex);
        if (lookup->known) {
            co_return *lookup->known;
        }
    }
    if (!lookup->keychain) {
        co_return std::nullopt;
    }
    const KeychainReadResult read =
        co_await lookup->keychain->read(keychainService(), lookup->account);
    std::optional<QString> key;
    if (read.ok()) {
        const QString text = QString::fromUtf8(read.data).trimmed();
        if (!text.isEmpty()) {
            key = text;
        }
    } else if (read.status != keychainstatus::kItemNotFound) {
        Log::warning(kCategory,
                     QStringLiteral("AI backend key could not be read from the keychain"),
                     {{QStringLiteral("status"), keychainstatus::name(read.status)}});
        if (lookup->required) {
            throw TemplateModelError(
                TemplateModelError::Kind::notConfigured,
                QStringLiteral("The API key for the AI provider could not be read from the "
                               "keyring. ") +
                    keychainstatus::advice(read.status));
        }
        co_return std::nullopt;
    }
    std::lock_guard lock(lookup->mutex);
    lookup->known = key;
    co_return key;
}

bool isWebURL(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http")) &&
           url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

AIBackendSettings::Transcription readTranscription(const UserDefaults& defaults,
                                                   const QProcessEnvironment& environment,
                                                   bool& fromEnvironment) {
    AIBackendSettings::Transcription out;
    const QString address =
        setting(defaults, environment, QStringLiteral("PENWICK_AI_TRANSCRIPTION_BASE_URL"),
                AIBackendKeys::transcriptionBaseURL, fromEnvironment);
    out.model = setting(defaults, environment, QStringLiteral("PENWICK_AI_TRANSCRIPTION_MODEL"),
                        AIBackendKeys::transcriptionModel, fromEnvironment);
    out.environmentKey =
        environment.value(QStringLiteral("PENWICK_AI_TRANSCRIPTION_API_KEY")).trimmed();
    if (address.isEmpty()) {
        return out;
    }
    out.baseURL = QUrl(address, QUrl::StrictMode);
    if (!isWebURL(out.baseURL)) {
        out.problem = QStringLiteral("the transcription URL is not an http or https address");
    }
    return out;
}

} // namespace

QString AIBackendSettings::name(AIBackendKind kind) {
    switch (kind) {
    case AIBackendKind::hostedTemplates:
        return QStringLiteral("hosted_templates");
    case AIBackendKind::chatCompletions:
        return QStringLiteral("chat_completions");
    case AIBackendKind::none:
        break;
    }
    return QStringLiteral("none");
}

AIBackendKind AIBackendSettings::kindNamed(const QString& name) {
    if (name == QStringLiteral("hosted_templates")) {
        return AIBackendKind::hostedTemplates;
    }
    if (name == QStringLiteral("chat_completions")) {
        return AIBackendKind::chatCompletions;
    }
    return AIBackendKind::none;
}

AIBackendSettings AIBackendSettings::read(const UserDefaults& defaults,
                                          const QProcessEnvironment& environment) {
    AIBackendSettings out;
    const QString backend = setting(defaults, environment, QStringLiteral("PENWICK_AI_BACKEND"),
                                    AIBackendKeys::backend, out.fromEnvironment);
    const QString address = setting(defaults, environment, QStringLiteral("PENWICK_AI_BASE_URL"),
                                    AIBackendKeys::baseURL, out.fromEnvironment);
    out.model = setting(defaults, environment, QStringLiteral("PENWICK_AI_MODEL"),
                        AIBackendKeys::model, out.fromEnvironment);
    out.environmentKey = environment.value(QStringLiteral("PENWICK_AI_API_KEY")).trimmed();
    out.fromEnvironment = out.fromEnvironment || !out.environmentKey.isEmpty();
    const QString audio = environment.value(QStringLiteral("PENWICK_AI_ACCEPTS_AUDIO")).trimmed();
    out.acceptsAudio =
        audio.isEmpty() ? defaults.boolValue(AIBackendKeys::acceptsAudio.toString()).value_or(false)
                        : (audio == QStringLiteral("1") ||
                           audio.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0);
    out.transcription = readTranscription(defaults, environment, out.fromEnvironment);

    if (backend.isEmpty()) {
        out.kind = address.isEmpty() ? AIBackendKind::none : AIBackendKind::chatCompletions;
    } else {
        out.kind = kindNamed(backend);
        if (out.kind == AIBackendKind::none && backend != QStringLiteral("none")) {
            out.problem = QStringLiteral("unknown backend \"%1\"").arg(backend);
            return out;
        }
    }
    if (out.kind == AIBackendKind::none) {
        return out;
    }
    out.baseURL = QUrl(address, QUrl::StrictMode);
    if (address.isEmpty()) {
        out.problem = QStringLiteral("no base URL");
    } else if (!isWebURL(out.baseURL)) {
        out.problem = QStringLiteral("the base URL is not an http or https address");
    } else if (out.kind == AIBackendKind::chatCompletions && out.model.isEmpty()) {
        out.problem = QStringLiteral("no model");
    } else if (out.kind == AIBackendKind::hostedTemplates &&
               out.baseURL.scheme() != QStringLiteral("https") &&
               !isLoopbackEndpoint(out.baseURL)) {
        out.problem = QStringLiteral("the hosted gateway needs an https address");
    }
    if (!out.problem.isEmpty()) {
        out.kind = AIBackendKind::none;
    }
    return out;
}

Task<> AIBackendSettings::storeAPIKey(Keychain& keychain, AIBackendKind kind, QString key) {
    return storeAPIKey(keychain, name(kind), std::move(key));
}

Task<> AIBackendSettings::storeAPIKey(Keychain& keychain, QString account, QString key) {
    const QByteArray data = key.trimmed().toUtf8();
    KeychainResult result = co_await keychain.update(keychainService(), account, data);
    if (result.status == keychainstatus::kItemNotFound) {
        result = co_await keychain.add(keychainService(), account, data);
    }
    if (!result.ok()) {
        throw Error(QStringLiteral("com.vantu.penwick.ai"), result.status,
                    QStringLiteral("The API key could not be stored in the keyring. ") +
                        keychainstatus::advice(result.status));
    }
    Log::info(kCategory, QStringLiteral("AI backend key stored"),
              {{QStringLiteral("backend"), account}});
}

Task<> AIBackendSettings::removeAPIKey(Keychain& keychain, AIBackendKind kind) {
    const KeychainResult result = co_await keychain.remove(keychainService(), name(kind));
    if (!result.ok() && result.status != keychainstatus::kItemNotFound) {
        throw Error(QStringLiteral("com.vantu.penwick.ai"), result.status,
                    QStringLiteral("The API key could not be removed from the keyring. ") +
                        keychainstatus::advice(result.status));
    }
}

std::shared_ptr<TemplateModel> makeTemplateModel(const AIBackendSettings& settings,
                                                 Scheduler& scheduler, Keychain* keychain,
                                                 std::shared_ptr<PromptTemplateLibrary> library) {
    const QString source =
        settings.fromEnvironment ? QStringLiteral("environment") : QStringLiteral("preferences");
    if (settings.kind == AIBackendKind::none) {
        Log::Metadata metadata;
        if (!settings.problem.isEmpty()) {
            metadata.insert(QStringLiteral("reason"), settings.problem);
            metadata.insert(QStringLiteral("source"), source);
        }
        Log::info(kCategory, QStringLiteral("AI backend not configured — AI features are off"),
                  metadata);
        return std::make_shared<UnconfiguredTemplateModel>();
    }

    auto lookup = std::make_shared<KeyLookup>();
    lookup->environmentKey = settings.environmentKey;
    lookup->keychain = keychain;
    lookup->account = AIBackendSettings::name(settings.kind);
    lookup->required = settings.kind == AIBackendKind::hostedTemplates;
    APIKeySource key = [lookup] { return lookUpKey(lookup); };

    std::shared_ptr<TemplateModel> model;
    Log::Metadata metadata{{QStringLiteral("backend"), AIBackendSettings::name(settings.kind)},
                           {QStringLiteral("host"), AIRecipient::of(settings.baseURL).host},
                           {QStringLiteral("source"), source}};
    if (settings.kind == AIBackendKind::hostedTemplates) {
        model = std::make_shared<HostedTemplateModel>(
            HostedTemplateModel::Config{settings.baseURL, std::move(key)}, scheduler);
    } else {
        model = std::make_shared<ChatTemplateModel>(
            ChatTemplateModel::Config{settings.baseURL, settings.model, std::move(key),
                                      library ? std::move(library)
                                              : PromptTemplateLibrary::standard(),
                                      settings.acceptsAudio},
            scheduler);
        metadata.insert(QStringLiteral("model"), settings.model);
        metadata.insert(QStringLiteral("acceptsAudio"),
                        settings.acceptsAudio ? QStringLiteral("true") : QStringLiteral("false"));
    }
    Log::info(kCategory, QStringLiteral("AI backend selected"), metadata);
    return model;
}

std::shared_ptr<TemplateModel> makeSpeechToTextModel(const AIBackendSettings& settings,
                                                     Scheduler& scheduler, Keychain* keychain) {
    const AIBackendSettings::Transcription& t = settings.transcription;
    if (!t.problem.isEmpty()) {
        Log::warning(kCategory, QStringLiteral("Speech-to-text endpoint not usable"),
                     {{QStringLiteral("reason"), t.problem}});
        return nullptr;
    }
    if (!t.isSet()) {
        return nullptr;
    }
    auto lookup = std::make_shared<KeyLookup>();
    lookup->environmentKey = t.environmentKey;
    lookup->keychain = keychain;
    lookup->account = AIBackendKeys::speechToTextAccount.toString();
    APIKeySource key = [lookup] { return lookUpKey(lookup); };
    auto model = std::make_shared<SpeechToTextModel>(
        SpeechToTextModel::Config{t.baseURL, t.model, std::move(key)}, scheduler);
    Log::info(kCategory, QStringLiteral("Speech-to-text endpoint selected"),
              {{QStringLiteral("host"), AIRecipient::of(t.baseURL).host},
               {QStringLiteral("model"),
                t.model.isEmpty() ? SpeechToTextModel::kDefaultModel : t.model}});
    return model;
}

} // namespace penwick
