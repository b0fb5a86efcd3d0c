#include "settings/SettingsManager.h"

#include "logging/AnalyticsService.h"
#include "logging/Log.h"

namespace penwick {

namespace {

Log::Metadata enabledMetadata(bool value) {
    return {{QStringLiteral("enabled"), booleanText(value)}};
}

} // namespace

SettingsManager::SettingsManager(UserDefaults& defaults, Scheduler& mainThread, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_mainThread(mainThread),
      m_helperWickEnabled(Preferences::helperWickEnabled(defaults)),
      m_snippetExpansionEnabled(Preferences::snippetExpansionEnabled(defaults)),
      m_keyDictationEnabled(Preferences::keyDictationEnabled(defaults)),
      m_activationKey(Preferences::dictationActivationKey(defaults)) {}

void SettingsManager::reportChange(const QString& setting, const QString& newValue,
                                   const QString& previous) {
    if (m_analytics) {
        m_analytics->track(analytics::settingChanged{setting, newValue, previous});
    }
}

void SettingsManager::setHelperWickEnabled(bool value) {
    if (value == m_helperWickEnabled) {
        return;
    }
    const bool previous = m_helperWickEnabled;
    m_helperWickEnabled = value;
    Q_EMIT helperWickEnabledChanged();
    m_defaults.setValue(PreferenceKeys::helperWickEnabled.toString(), value);
    reportChange(QStringLiteral("helperwick_enabled"), booleanText(value), booleanText(previous));
    Log::info(Log::Category::settings, QStringLiteral("HelperWick toggled"),
              enabledMetadata(value));
}

void SettingsManager::setSnippetExpansionEnabled(bool value) {
    if (value == m_snippetExpansionEnabled) {
        return;
    }
    const bool previous = m_snippetExpansionEnabled;
    m_snippetExpansionEnabled = value;
    Q_EMIT snippetExpansionEnabledChanged();
    m_defaults.setValue(PreferenceKeys::snippetExpansionEnabled.toString(), value);
    reportChange(QStringLiteral("snippet_expansion_enabled"), booleanText(value),
                 booleanText(previous));
    if (const auto snippets = m_snippets.lock()) {
        value ? snippets->start() : snippets->pause();
    }
    Log::info(Log::Category::settings, QStringLiteral("Text Expansion toggled"),
              enabledMetadata(value));
}

void SettingsManager::setKeyDictationEnabled(bool value) {
    if (value == m_keyDictationEnabled) {
        return;
    }
    const bool previous = m_keyDictationEnabled;
    m_keyDictationEnabled = value;
    Q_EMIT keyDictationEnabledChanged();
    m_defaults.setValue(PreferenceKeys::keyDictationEnabled.toString(), value);
    reportChange(QStringLiteral("key_dictation_enabled"), booleanText(value),
                 booleanText(previous));
    const auto dictation = m_keyDictation.lock();
    if (value) {
        if (dictation) {
            dictation->start();
        }
        requestMicrophoneAccess();
    } else if (dictation) {
        dictation->stop();
    }
    Log::info(Log::Category::settings, QStringLiteral("Key dictation toggled"),
              enabledMetadata(value));
}

void SettingsManager::setDictationActivationKey(PWDictationActivationKey key) {
    if (key == m_activationKey) {
        return;
    }
    const PWDictationActivationKey previous = m_activationKey;
    m_activationKey = key;
    Q_EMIT dictationActivationKeyChanged();
    m_defaults.setValue(PreferenceKeys::dictationActivationKey.toString(), rawValue(key));
    // The service learns the key before anyone is told about it.
    if (const auto dictation = m_keyDictation.lock()) {
        dictation->updateActivationKey(key);
    }
    reportChange(QStringLiteral("dictation_activation_key"), rawValue(key), rawValue(previous));
    Log::info(Log::Category::settings, QStringLiteral("Dictation activation key changed"),
              {{QStringLiteral("key"), rawValue(key)}});
}

void SettingsManager::requestMicrophoneAccess() {
    if (!m_microphone) {
        return;
    }
    // Runs after the change handling returns; the answer is not used further.
    m_mainThread.post([factory = m_microphone] {
        spawn([factory]() -> Task<void> {
            std::unique_ptr<MicrophonePermission> permission = factory();
            if (!permission) {
                co_return;
            }
            permission->refreshStatus();
            co_await permission->requestAccess();
        });
    });
}

void SettingsManager::reloadFromDefaults() {
    setHelperWickEnabled(Preferences::helperWickEnabled(m_defaults));
    setSnippetExpansionEnabled(Preferences::snippetExpansionEnabled(m_defaults));
    setKeyDictationEnabled(Preferences::keyDictationEnabled(m_defaults));
}

void SettingsManager::trackSettingsTabViewed(SettingsTab tab) {
    if (m_analytics) {
        m_analytics->track(
            analytics::screenViewed{QStringLiteral("settings_") + settingsTabName(tab)});
    }
}

} // namespace penwick
