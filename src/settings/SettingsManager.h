#pragma once

#include "foundation/Scheduler.h"
#include "foundation/UserDefaults.h"
#include "logging/AnalyticsService.h"
#include "settings/Preferences.h"
#include "settings/SettingsServiceControls.h"
#include "settings/SettingsTab.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace penwick {

// The four preferences whose change takes effect outside the settings screens: the helper panel,
// snippet expansion, key-tap dictation and its activation key. A change is written to the user
// defaults at once, reported to analytics, logged, and passed to the running service. Setting a
// property to the value it holds does nothing. Main thread only.
class SettingsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool helperWickEnabled READ helperWickEnabled WRITE setHelperWickEnabled NOTIFY
                   helperWickEnabledChanged)
    Q_PROPERTY(bool snippetExpansionEnabled READ snippetExpansionEnabled WRITE
                   setSnippetExpansionEnabled NOTIFY snippetExpansionEnabledChanged)
    Q_PROPERTY(bool keyDictationEnabled READ keyDictationEnabled WRITE setKeyDictationEnabled NOTIFY
                   keyDictationEnabledChanged)
public:
    // Construction only reads the user defaults: it writes, sends and starts nothing.
    // `mainThread` runs the microphone request after a change has been handled.
    SettingsManager(UserDefaults& defaults, Scheduler& mainThread, QObject* parent = nullptr);

    // Attached at first appearance; until then changes are not reported to analytics.
    void setAnalyticsService(AnalyticsService* service) { m_analytics = service; }
    AnalyticsService* analyticsService() const { return m_analytics; }

    // The services a change is passed on to, held weakly: a service not attached yet, or gone
    // since, is not called.
    void setSnippetService(std::weak_ptr<SnippetExpansionControl> service) {
        m_snippets = std::move(service);
    }
    void setKeyDictationService(std::weak_ptr<KeyDictationControl> service) {
        m_keyDictation = std::move(service);
    }
    std::weak_ptr<SnippetExpansionControl> snippetService() const { return m_snippets; }
    std::weak_ptr<KeyDictationControl> keyDictationService() const { return m_keyDictation; }
    void setMicrophonePermissionFactory(MicrophonePermissionFactory factory) {
        m_microphone = std::move(factory);
    }

    bool helperWickEnabled() const { return m_helperWickEnabled; }
    void setHelperWickEnabled(bool value);
    bool snippetExpansionEnabled() const { return m_snippetExpansionEnabled; }
    void setSnippetExpansionEnabled(bool value);
    bool keyDictationEnabled() const { return m_keyDictationEnabled; }
    void setKeyDictationEnabled(bool value);
    PWDictationActivationKey dictationActivationKey() const { return m_activationKey; }
    void setDictationActivationKey(PWDictationActivationKey key);

    // Re-reads the helper panel, snippet and key dictation switches (not the activation key) and
    // assigns each through its setter, so a value another writer changed gets the full handling.
    void reloadFromDefaults();

    // Reports the shown settings tab as the screen "settings_<tab>".
    void trackSettingsTabViewed(SettingsTab tab);

Q_SIGNALS:
    void helperWickEnabledChanged();
    void snippetExpansionEnabledChanged();
    void keyDictationEnabledChanged();
    void dictationActivationKeyChanged();

private:
    void reportChange(const QString& setting, const QString& newValue, const QString& previous);
    void requestMicrophoneAccess();

    UserDefaults& m_defaults;
    Scheduler& m_mainThread;
    QPointer<AnalyticsService> m_analytics;
    std::weak_ptr<SnippetExpansionControl> m_snippets;
    std::weak_ptr<KeyDictationControl> m_keyDictation;
    MicrophonePermissionFactory m_microphone;

    bool m_helperWickEnabled;
    bool m_snippetExpansionEnabled;
    bool m_keyDictationEnabled;
    PWDictationActivationKey m_activationKey;
};

} // namespace penwick
