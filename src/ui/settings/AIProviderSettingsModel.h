#pragma once

#include "foundation/Task.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class Keychain;
class PromptTemplateLibrary;
class Scheduler;
class UserDefaults;

// The "AI provider" card of the Tools tab: which backend runs the AI features, at which address,
// with which model, and its API key. The three settings are preferences; the key goes to the
// keychain only and is never logged, shown or kept here once saved. "Test connection" runs one
// short request against the settings as entered (the environment's winning, as they do for the
// tools), without saving them. Main thread only.
class AIProviderSettingsModel final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        Keychain* keychain = nullptr; // no key can be saved without it
        Scheduler* scheduler = nullptr;
        // Gives the AI service the backend the saved settings name.
        std::function<void()> applySaved;
        // The chat backend's prompt templates; the standard ones when none.
        std::shared_ptr<PromptTemplateLibrary> library;
        // The environment Penwick was started with, whose PENWICK_AI_* variables win over the
        // saved settings, as the AI service reads them.
        QProcessEnvironment environment = {};
    };

    explicit AIProviderSettingsModel(Dependencies dependencies, QObject* parent = nullptr);

    // "none", "chat_completions" or "hosted_templates".
    const QString& backend() const { return m_backend; }
    const QString& endpoint() const { return m_endpoint; }
    const QString& model() const { return m_model; }
    void setBackend(const QString& backend);
    void setEndpoint(const QString& endpoint);
    void setModel(const QString& model);
    // A key typed but not saved yet; empty keeps the stored one.
    void setTypedKey(const QString& key) { m_typedKey = key; }

    // The provider the AI tools use now, as the AI service reads the saved settings and the
    // environment: "Chat completions (OpenAI-compatible) at a model on this computer
    // (localhost:11434), model llama3.2", or "Not set up".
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
    // reason in `status`, when they do not name a usable backend or the key cannot be stored.
    Task<bool> save();
    // One short request to the backend as entered, with the environment's PENWICK_AI_*
    // variables over it as the tools read them. True when it answered.
    Task<bool> testConnection();

Q_SIGNALS:
    void changed();

private:
    // Why the entered settings name no usable backend; empty when they do.
    QString problem() const;
    void setStatus(const QString& status, bool isError);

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
