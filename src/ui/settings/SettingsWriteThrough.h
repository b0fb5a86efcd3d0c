#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

namespace penwick {

class SettingsManager;
class SnippetExpansionControl;
class UserDefaults;

// The preferences the settings pages write straight to the user defaults (the four switches of
// `SettingsManager` are not among them: the manager writes those itself).
enum class SettingsPreference {
    quickPasteBehavior,
    helperWickSound,
    snippetShowSuggestionPanel,
    snippetExpansionMode,
    snippetTriggerPrefix,
    snippetTriggerMode,
    snippetSound,
    dictationPasteMode,
    dictationSound,
    styledMode,
    replyMode,
    dictationGlobeSubstituteKey,
    translationPasteBehavior,
    translateToolSound,
    urlLocalizationEnabled,
    grammarFixPasteBehavior,
    grammarFixSound,
    draftReplySecondCopy,
    draftReplySecondLanguage,
    translateHeaderEnabled,
    translateHeaderTemplate,
};

// Which reload brings a preference back from the user defaults.
enum class SettingsPreferenceGroup { general, tools };

// One row of the write-through table: how a page's control is held, stored, reported and logged.
struct WriteThroughRow {
    SettingsPreference preference;
    SettingsPreferenceGroup group;
    // The view-model property, as the pages and logs name it.
    QString property;
    // The user-defaults key.
    QString key;
    // The value the page shows, read from the user defaults with its fallbacks.
    std::function<QVariant(const UserDefaults&)> read;
    // What is written under `key` for a held value; the held value itself when empty.
    std::function<QVariant(const QVariant&)> raw;
    // The analytics setting name; no event when empty.
    QString settingName;
    // The info line logged in category settings; none when empty.
    QString logLine;
    // The log line's one metadata key.
    QString metadataKey;
    // Whether the event carries the value held before the edit.
    bool reportsPrevious = false;
};

// The pages' preferences held for one settings window, and the one intent that changes them.
//
// `commit` is the user's edit: it assigns the value (observers hear of it only when it
// differs), writes the raw value under the key even when it is equal, passes it to the service
// that must hear of it at once (the snippet trigger, the suggestion panel), sends
// `settingChanged` while the settings manager has an analytics service, and logs. A reload
// only assigns: a value changed elsewhere is shown, and nothing is written, reported or logged
// for it. Main thread only.
class SettingsWriteThrough final : public QObject {
    Q_OBJECT
public:
    // `settings` may be null (no analytics, no services); `defaults` outlives this object.
    SettingsWriteThrough(UserDefaults& defaults, SettingsManager* settings,
                         QObject* parent = nullptr);

    static const std::vector<WriteThroughRow>& table();
    static const WriteThroughRow& row(SettingsPreference preference);

    QVariant value(SettingsPreference preference) const;
    bool isOn(SettingsPreference preference) const { return value(preference).toBool(); }
    QString text(SettingsPreference preference) const { return value(preference).toString(); }

    void commit(SettingsPreference preference, const QVariant& value);
    void reload(SettingsPreferenceGroup group);
    void reloadAll();

    UserDefaults& defaults() const { return m_defaults; }
    SettingsManager* settingsManager() const { return m_settings; }

Q_SIGNALS:
    void valueChanged(penwick::SettingsPreference preference);

private:
    void assign(SettingsPreference preference, const QVariant& value);
    void passOn(SettingsPreference preference, const QVariant& value);

    UserDefaults& m_defaults;
    SettingsManager* m_settings;
    std::map<SettingsPreference, QVariant> m_values;
};

} // namespace penwick
