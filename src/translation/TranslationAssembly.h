#pragma once

#include <memory>

namespace penwick {

class BackgroundTranslationBroker;
class LanguageRecognizer;
class OnDeviceTemplateBodyTranslator;
class OnDeviceTranslator;
class Scheduler;
class TranslationBrokerHost;
class TranslationEngine;
class TranslationService;
class UserDefaults;

// The device's own engine (Apertium), as the assembly makes it when given none. Making it looks
// the installed language data up on disk.
std::shared_ptr<TranslationEngine> makeDeviceTranslationEngine();

// The translation services, built from their collaborators: the on-device translator (the engine
// on a worker of its own), the background broker with the host that serves it, the template body
// translator on top, and translation services for the screens on request. The app passes nothing
// for the engine and the recogniser and gets Apertium and CLD2; tests pass fakes.
struct TranslationAssembly {
    struct Collaborators {
        // The link-localisation rules and the translation preferences.
        UserDefaults& defaults;
        Scheduler& mainThread;
        std::shared_ptr<TranslationEngine> engine = nullptr;
        std::shared_ptr<LanguageRecognizer> recognizer = nullptr;
        // How long a background request may take, waiting and translating together.
        double brokerTimeoutSeconds = 15;
    };

    explicit TranslationAssembly(const Collaborators& collaborators);
    ~TranslationAssembly();
    TranslationAssembly(const TranslationAssembly&) = delete;
    TranslationAssembly& operator=(const TranslationAssembly&) = delete;

    // A new state holder for one translate screen.
    std::unique_ptr<TranslationService> makeService() const;

    UserDefaults& defaults;
    const std::shared_ptr<TranslationEngine> engine;
    const std::shared_ptr<LanguageRecognizer> recognizer;
    const std::unique_ptr<OnDeviceTranslator> translator;
    const std::unique_ptr<BackgroundTranslationBroker> broker;
    // Destroyed before the broker: it drains the broker while the translator still runs.
    const std::unique_ptr<TranslationBrokerHost> brokerHost;
    const std::unique_ptr<OnDeviceTemplateBodyTranslator> templateBodyTranslator;
};

} // namespace penwick
