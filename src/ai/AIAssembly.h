#pragma once

#include "ai/AudioUpload.h"

#include <QProcessEnvironment>

#include <memory>

namespace penwick {

class AIRemoteConfigManager;
class AIService;
class Clock;
class Keychain;
class PromptTemplateLibrary;
class RemoteConfigClient;
class Scheduler;
class TemplateModel;
class UserDefaults;

// The AI services, built from their collaborators: the remote configuration of the prompt-template
// identifiers with its manager, the backend chosen from the settings (see AIBackendSettings), and
// the AI service over both. Building them sends nothing and starts nothing; start() begins the
// remote configuration. The app passes the process environment and gets the desktop keychain,
// the built-in remote configuration and the backend the settings name; tests pass fakes.
struct AIAssembly {
    struct Collaborators {
        // The consent flag and the backend preferences.
        UserDefaults& defaults;
        const Clock& clock;
        Scheduler& mainThread;
        // Where the PENWICK_AI_* overrides are read.
        QProcessEnvironment environment = {};
        // Holds the backend's API key; the desktop's Secret Service when none is given.
        Keychain* keychain = nullptr;
        // A fixed backend instead of the one the settings name.
        std::shared_ptr<TemplateModel> templateModel = nullptr;
        // The built-in remote configuration when none is given.
        std::shared_ptr<RemoteConfigClient> remoteConfig = nullptr;
        // The chat backend's prompt templates; the user's and the built-in ones when none.
        std::shared_ptr<PromptTemplateLibrary> promptTemplates = nullptr;
        AudioUploadNormalizer normalizeAudio = {};
        // With a fixed backend: its speech-to-text endpoint (none: the backend transcribes).
        std::shared_ptr<TemplateModel> speechModel = nullptr;
    };

    explicit AIAssembly(const Collaborators& collaborators);
    ~AIAssembly();
    AIAssembly(const AIAssembly&) = delete;
    AIAssembly& operator=(const AIAssembly&) = delete;

    // Fetches the remote configuration in a task of its own; call once, when the main window is
    // first shown.
    void start() const;

    // Reads the backend settings again and gives the service the backend they name; requests
    // already under way finish on the backend they started on. Does nothing when the assembly
    // was given a fixed backend.
    void reloadBackend() const;

    UserDefaults& defaults;
    Scheduler& mainThread;
    const QProcessEnvironment environment;
    const bool fixedBackend;
    const std::shared_ptr<PromptTemplateLibrary> promptTemplates;
    const std::unique_ptr<Keychain> ownKeychain;
    Keychain* const keychain;
    const std::shared_ptr<RemoteConfigClient> remoteConfig;
    const std::unique_ptr<AIRemoteConfigManager> configManager;
    const std::unique_ptr<AIService> service;
};

} // namespace penwick
