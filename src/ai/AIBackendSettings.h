#pragma once

#include "foundation/Task.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <memory>

// Which AI backend runs the prompt templates, and where.
//
// Preferences (the standard user defaults; a settings screen writes them):
//   "aiBackend"         text: "hosted_templates" (prompt templates kept on a hosted gateway) or
//                       "chat_completions" (Penwick's own templates on an OpenAI-compatible
//                       chat endpoint). Absent: "chat_completions" when a base URL is set, else
//                       no backend.
//   "aiBackendBaseURL"  text: the hosted gateway's project endpoint, or the chat API's root
//                       ("http://localhost:11434/v1" for Ollama).
//   "aiBackendModel"    text: the model the chat endpoint runs ("llama3.2"); not used by the
//                       hosted gateway.
//   "aiBackendAcceptsAudio" Bool: the chat model hears audio parts, so dictation may send its
//                       recordings there (most local chat servers refuse them). Absent: false.
//   "aiTranscriptionBaseURL" text: an OpenAI-compatible speech-to-text API root beside the chat
//                       endpoint ("http://127.0.0.1:8080/v1" for whisper.cpp's server or
//                       LocalAI); dictation then sends its recordings to
//                       <root>/audio/transcriptions.
//   "aiTranscriptionModel" text: the model it runs; "whisper-1" when absent.
// The API key is never a preference: it lives in the keychain under the service
// "com.vantu.penwick.ai-backend" and the account of the backend's name ("hosted_templates",
// "chat_completions", and "speech_to_text" for the transcription endpoint).
//
// Environment overrides, for power users and tests, each winning over its preference:
//   PENWICK_AI_BACKEND, PENWICK_AI_BASE_URL, PENWICK_AI_MODEL and PENWICK_AI_API_KEY (the key
//   then bypasses the keychain), PENWICK_AI_ACCEPTS_AUDIO ("1" or "0"),
//   PENWICK_AI_TRANSCRIPTION_BASE_URL, PENWICK_AI_TRANSCRIPTION_MODEL and
//   PENWICK_AI_TRANSCRIPTION_API_KEY.

namespace penwick {

class Keychain;
class PromptTemplateLibrary;
class Scheduler;
class TemplateModel;
class UserDefaults;

enum class AIBackendKind { none, hostedTemplates, chatCompletions };

namespace AIBackendKeys {
inline constexpr QStringView backend = u"aiBackend";
inline constexpr QStringView baseURL = u"aiBackendBaseURL";
inline constexpr QStringView model = u"aiBackendModel";
inline constexpr QStringView acceptsAudio = u"aiBackendAcceptsAudio";
inline constexpr QStringView transcriptionBaseURL = u"aiTranscriptionBaseURL";
inline constexpr QStringView transcriptionModel = u"aiTranscriptionModel";
inline constexpr QStringView keychainService = u"com.vantu.penwick.ai-backend";
// The keyring account of the speech-to-text endpoint's key.
inline constexpr QStringView speechToTextAccount = u"speech_to_text";
} // namespace AIBackendKeys

struct AIBackendSettings {
    AIBackendKind kind = AIBackendKind::none;
    QUrl baseURL;
    QString model;
    // The key from PENWICK_AI_API_KEY; empty when the keychain holds it (or nothing does).
    QString environmentKey;
    // Whether any value came from the environment.
    bool fromEnvironment = false;
    // Why the settings name no usable backend; empty when they do or when none was asked for.
    QString problem;
    // The chat model hears audio.
    bool acceptsAudio = false;

    // The speech-to-text endpoint beside the backend; an empty address when none is set.
    struct Transcription {
        QUrl baseURL;
        QString model;
        QString environmentKey;
        // Why the address set cannot be used; empty when it can or none is set.
        QString problem;
        bool isSet() const { return !baseURL.isEmpty() && problem.isEmpty(); }
    } transcription;

    // Reads the preferences and the overrides. An address that is not an http or https URL, or
    // a chat backend without a model, gives no backend and says why in `problem`.
    static AIBackendSettings read(const UserDefaults& defaults,
                                  const QProcessEnvironment& environment);

    // "hosted_templates", "chat_completions" or "none": the stored value and the keychain
    // account.
    static QString name(AIBackendKind kind);
    static AIBackendKind kindNamed(const QString& name);

    // Stores or replaces the key of a backend in the keychain; fails with KeychainError-like
    // penwick::Error naming the keychain status.
    static Task<> storeAPIKey(Keychain& keychain, AIBackendKind kind, QString key);
    // The same under a keyring account of its own (speechToTextAccount).
    static Task<> storeAPIKey(Keychain& keychain, QString account, QString key);
    static Task<> removeAPIKey(Keychain& keychain, AIBackendKind kind);
};

// The one place that turns settings into a backend, and logs which one it chose (never the
// key). `keychain` may be null: then only PENWICK_AI_API_KEY provides a key.
std::shared_ptr<TemplateModel> makeTemplateModel(const AIBackendSettings& settings,
                                                 Scheduler& scheduler, Keychain* keychain,
                                                 std::shared_ptr<PromptTemplateLibrary> library);
// The speech-to-text endpoint the settings name, or none; logs its host (never the key).
std::shared_ptr<TemplateModel> makeSpeechToTextModel(const AIBackendSettings& settings,
                                                     Scheduler& scheduler, Keychain* keychain);

} // namespace penwick
