#include "app/ShellPreferences.h"

#include "app/PenwickApp.h"
#include "logging/Log.h"
#include "settings/Preferences.h"
#include "settings/SettingsServiceControls.h"

#include <QPointer>

namespace penwick {

namespace shellprefs {
bool crashReportingEnabled(const UserDefaults& d) {
    return Preferences::crashReportingEnabled(d);
}
bool helperWickEnabled(const UserDefaults& d) {
    return Preferences::helperWickEnabled(d);
}
bool snippetExpansionEnabled(const UserDefaults& d) {
    return Preferences::snippetExpansionEnabled(d);
}
bool keyDictationEnabled(const UserDefaults& d) {
    return Preferences::keyDictationEnabled(d);
}
QString dictationActivationKey(const UserDefaults& d) {
    return rawValue(Preferences::dictationActivationKey(d));
}
void clearPerUserDictationSettings(UserDefaults& d) {
    Preferences::clearPerUserDictationSettings(d);
}
} // namespace shellprefs

namespace {

using Cat = Log::Category;

class SignedInSnippetGate final : public SnippetExpansionControl {
public:
    explicit SignedInSnippetGate(PenwickApp& app) : m_app(&app) {}
    void start() override {
        SnippetServicePort* service = m_app ? m_app->perUserServices().snippets : nullptr;
        if (!service) {
            return;
        }
        if (!m_app->isSignedIn()) {
            Log::info(Cat::snippets,
                      QStringLiteral("Snippet expansion switched on — start deferred to sign-in"));
            return;
        }
        // Also when it runs: a start is what ends the pause the switch put it in.
        service->start();
    }
    void pause() override {
        if (SnippetServicePort* service = m_app ? m_app->perUserServices().snippets : nullptr) {
            service->pause();
        }
    }
    // Passed on whether or not the service runs, so a later start watches the new character.
    void updateTriggerPrefix(const QString& prefix) override {
        if (SnippetServicePort* service = m_app ? m_app->perUserServices().snippets : nullptr) {
            service->updateTriggerPrefix(prefix);
        }
    }
    void hideSuggestions() override {
        if (SnippetServicePort* service = m_app ? m_app->perUserServices().snippets : nullptr) {
            service->hideSuggestions();
        }
    }

private:
    QPointer<PenwickApp> m_app;
};

class SignedInDictationGate final : public KeyDictationControl {
public:
    explicit SignedInDictationGate(PenwickApp& app) : m_app(&app) {}
    void start() override {
        PerUserService* service = m_app ? m_app->perUserServices().keyDictation : nullptr;
        if (!service) {
            return;
        }
        if (!m_app->isSignedIn()) {
            Log::info(Cat::voice,
                      QStringLiteral("Key dictation switched on — start deferred to sign-in"));
            return;
        }
        service->start();
    }
    void stop() override {
        if (PerUserService* service = m_app ? m_app->perUserServices().keyDictation : nullptr) {
            service->stop();
        }
    }
    // The running service reads the key (and the Globe key's stand-in) when it starts, so a
    // change takes effect by starting it again; a stopped one reads it at its next start.
    void updateActivationKey(PWDictationActivationKey) override {
        PerUserService* service = m_app ? m_app->perUserServices().keyDictation : nullptr;
        if (service && service->isRunning()) {
            service->stop();
            service->start();
        }
    }

private:
    QPointer<PenwickApp> m_app;
};

} // namespace

std::shared_ptr<SnippetExpansionControl> makeSignedInSnippetGate(PenwickApp& app) {
    return std::make_shared<SignedInSnippetGate>(app);
}

std::shared_ptr<KeyDictationControl> makeSignedInDictationGate(PenwickApp& app) {
    return std::make_shared<SignedInDictationGate>(app);
}

} // namespace penwick
