#pragma once

#include "foundation/Task.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>

namespace penwick {

class Keychain;
class PromptTemplateLibrary;
class Scheduler;
class UserDefaults;

// One service's part of the "AI provider" card of the Tools tab: the address of an
// OpenAI-compatible service, the model it runs and its API key, with a choice of backend where
// the service has one. Two services have it: the backend the AI tools run on (`aiProvider`) and
// the speech-to-text endpoint dictation sends its recordings to (`speechToText`; chat models
// mostly take no audio). The address, model and backend are preferences; the key goes to the
// keyring only and is never logged, shown or kept here once saved. "Test connection" sends one
// short request to the service as entered, without saving it. Main thread only.
class EndpointSettingsModel final : public QObject {
    Q_OBJECT
public:
    // What makes one service's settings: where they are kept, how they are read and checked,
    // what the test sends. Opaque; one for each service.
    struct Profile;
    // The AI tools' backend: "none", "chat_completions" or "hosted_templates", whose
    // PENWICK_AI_* variables win over the saved settings, and Test connection tests them.
    static const Profile& aiProvider();
    // Dictation's speech-to-text endpoint, whose PENWICK_AI_TRANSCRIPTION_* variables win over
    // the saved settings. An empty address turns it off.
    static const Profile& speechToText();

    struct Dependencies {
        UserDefaults* defaults = nullptr;
        Keychain* keychain = nullptr; // no key can be saved without it
        Scheduler* scheduler = nullptr;
        // Gives the service the settings saved.
        std::function<void()> applySaved;
        // The chat backend's prompt templates; the standard ones when none.
        std::shared_ptr<PromptTemplateLibrary> library;
        // The environment Penwick was started with, whose variables win over the saved
        // settings.
        QProcessEnvironment environment = {};
    };

    EndpointSettingsModel(const Profile& profile, Dependencies dependencies,
                          QObject* parent = nullptr);
    ~EndpointSettingsModel() override;

    // Whether the service has a choice of backend; the backend stays "none" when it has not.
    bool hasBackendChoice() const;
    const QString& backend() const { return m_backend; }
    const QString& endpoint() const { return m_endpoint; }
    const QString& model() const { return m_model; }
    void setBackend(const QString& backend);
    void setEndpoint(const QString& endpoint);
    void setModel(const QString& model);
    // A key typed but not saved yet; empty keeps the stored one.
    void setTypedKey(const QString& key) { m_typedKey = key; }
    // Whether the backend chosen uses the address, and the model.
    bool endpointApplies() const;
    bool modelApplies() const;

    // What the service uses now, as it reads the saved settings and the environment: "Chat
    // completions (OpenAI-compatible) at a model on this computer (localhost:11434), model
    // llama3.2", "the speech-to-text service at this computer (127.0.0.1:8080), model
    // whisper-1", or "Not set up".
    QString inUse() const;
    // Where it comes from when the environment decides it: the variables that are set, which win
    // over the settings the card edits; empty when the saved settings decide.
    QString inUseSource() const;

    // What went wrong or right last, for the line under the card; `isError` says which.
    const QString& status() const { return m_status; }
    bool statusIsError() const { return m_statusIsError; }
    bool isBusy() const { return m_busy; }

    // Re-reads the saved settings (the typed key is dropped).
    void reload();
    // Checks and saves the settings, stores a typed key, and applies them. False, with the
    // reason in `status`, when they name no usable service or the key cannot be stored.
    Task<bool> save();
    // One short request to the service as entered (for the AI tools with the environment's
    // variables over it, as they read them). True when it answered.
    Task<bool> testConnection();

    // Half a second of silence as a 16 kHz mono WAV file: what the speech-to-text test sends.
    static QByteArray silentRecording();

Q_SIGNALS:
    void changed();

private:
    // Whether the settings as entered turn the service off.
    bool isOff() const;
    // Why the entered settings name no usable service, as a sentence; empty when they do.
    QString problem() const;
    void setStatus(const QString& status, bool isError);

    const Profile& m_p;
    Dependencies m_d;
    QString m_backend;
    QString m_endpoint;
    QString m_model;
    QString m_typedKey;
    QString m_status;
    bool m_statusIsError = false;
    bool m_busy = false;
};

} // namespace penwick
