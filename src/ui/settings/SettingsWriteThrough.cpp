#include "ui/settings/SettingsWriteThrough.h"

#include "foundation/UserDefaults.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "settings/Preferences.h"
#include "settings/SettingsManager.h"

namespace penwick {

namespace {

using P = SettingsPreference;
using G = SettingsPreferenceGroup;

QString keyOf(QStringView key) {
    return key.toString();
}

// Keys of the translation preferences (their reader lives with the translation feature, whose
// header cannot sit beside the preference enumerations).
constexpr QStringView kTranslationPasteBehavior = u"translationPasteBehavior";
constexpr QStringView kTranslateHeaderEnabled = u"translateHeaderEnabled";
constexpr QStringView kTranslateHeaderTemplate = u"translateHeaderTemplate";
constexpr QStringView kUrlLocalizationEnabled = u"urlLocalizationEnabled";

// A switch of a tool's sound: its own key once written, the global switch until then.
std::function<QVariant(const UserDefaults&)> soundOf(SoundFeedbackTool tool) {
    return [tool](const UserDefaults& d) -> QVariant {
        return Preferences::soundFeedbackEnabledFor(tool, d);
    };
}

// A switch stored as a Boolean, `fallback` when absent.
std::function<QVariant(const UserDefaults&)> flag(QStringView key, bool fallback) {
    return [key = key.toString(), fallback](const UserDefaults& d) -> QVariant {
        return d.boolValue(key).value_or(fallback);
    };
}

std::vector<WriteThroughRow> makeTable() {
    std::vector<WriteThroughRow> rows;
    auto add = [&rows](WriteThroughRow row) { rows.push_back(std::move(row)); };
    const QString enabled = QStringLiteral("enabled");
    const QString mode = QStringLiteral("mode");

    add({P::quickPasteBehavior,
         G::general,
         QStringLiteral("quickPasteBehavior"),
         keyOf(PreferenceKeys::quickPasteBehavior),
         [](const UserDefaults& d) -> QVariant {
             return rawValue(Preferences::quickPasteBehavior(d));
         },
         {},
         QStringLiteral("quick_paste_behavior"),
         QStringLiteral("Quick Paste behavior changed"),
         mode});
    add({P::helperWickSound,
         G::general,
         QStringLiteral("helperWickSoundEnabled"),
         userDefaultsKey(SoundFeedbackTool::helperWick),
         soundOf(SoundFeedbackTool::helperWick),
         {},
         QStringLiteral("helperwick_sound_enabled"),
         QStringLiteral("HelperWick sound toggled"),
         enabled});
    add({P::snippetShowSuggestionPanel,
         G::general,
         QStringLiteral("snippetShowSuggestionPanel"),
         keyOf(PreferenceKeys::snippetShowSuggestionPanel),
         [](const UserDefaults& d) -> QVariant {
             return Preferences::snippetShowSuggestionPanel(d);
         },
         {},
         QStringLiteral("snippet_show_suggestion_panel"),
         QStringLiteral("Snippet suggestion panel toggled"),
         QStringLiteral("show")});
    add({P::snippetExpansionMode,
         G::general,
         QStringLiteral("snippetExpansionMode"),
         keyOf(PreferenceKeys::snippetExpansionMode),
         [](const UserDefaults& d) -> QVariant {
             return rawValue(Preferences::snippetExpansionMode(d));
         },
         {},
         QStringLiteral("snippet_expansion_mode"),
         QStringLiteral("Snippet expansion mode changed"),
         mode});
    add({P::snippetTriggerPrefix,
         G::general,
         QStringLiteral("snippetTriggerPrefix"),
         keyOf(PreferenceKeys::snippetTriggerPrefix),
         [](const UserDefaults& d) -> QVariant {
             return triggerCharacter(Preferences::snippetTriggerPrefix(d));
         },
         {},
         QStringLiteral("snippet_trigger_prefix"),
         QStringLiteral("Snippet trigger prefix changed"),
         QStringLiteral("prefix"),
         true});
    add({P::snippetTriggerMode,
         G::general,
         QStringLiteral("snippetTriggerMode"),
         keyOf(PreferenceKeys::snippetTriggerMode),
         [](const UserDefaults& d) -> QVariant {
             return rawValue(Preferences::snippetTriggerMode(d));
         },
         {},
         QStringLiteral("snippet_trigger_mode"),
         QStringLiteral("Snippet trigger mode changed"),
         mode});
    add({P::snippetSound,
         G::general,
         QStringLiteral("snippetSoundEnabled"),
         userDefaultsKey(SoundFeedbackTool::snippet),
         soundOf(SoundFeedbackTool::snippet),
         {},
         QStringLiteral("snippet_sound_enabled"),
         QStringLiteral("Snippet sound toggled"),
         enabled});
    add({P::dictationPasteMode,
         G::general,
         QStringLiteral("dictationPasteMode"),
         keyOf(PreferenceKeys::dictationPasteMode),
         [](const UserDefaults& d) -> QVariant {
             return rawValue(Preferences::dictationPasteMode(d));
         },
         {},
         QStringLiteral("dictation_paste_mode"),
         QStringLiteral("Dictation paste mode changed"),
         mode});
    add({P::dictationSound,
         G::general,
         QStringLiteral("dictationSoundEnabled"),
         userDefaultsKey(SoundFeedbackTool::dictation),
         soundOf(SoundFeedbackTool::dictation),
         {},
         QStringLiteral("dictation_sound_enabled"),
         QStringLiteral("Voice dictation sound toggled"),
         enabled});
    add({P::styledMode,
         G::general,
         QStringLiteral("styledModeEnabled"),
         keyOf(PreferenceKeys::transcriptionStyledModeEnabled),
         [](const UserDefaults& d) -> QVariant {
             return Preferences::transcriptionStyledModeEnabled(d);
         },
         {},
         QStringLiteral("transcription_styled_mode_enabled"),
         QStringLiteral("Styled mode toggled"),
         enabled});
    add({P::replyMode,
         G::general,
         QStringLiteral("replyModeEnabled"),
         keyOf(PreferenceKeys::transcriptionReplyModeEnabled),
         [](const UserDefaults& d) -> QVariant {
             return Preferences::transcriptionReplyModeEnabled(d);
         },
         {},
         QStringLiteral("transcription_reply_mode_enabled"),
         QStringLiteral("Reply mode toggled"),
         enabled});
    add({P::dictationGlobeSubstituteKey,
         G::general,
         QStringLiteral("dictationGlobeSubstituteKey"),
         QStringLiteral("dictationGlobeSubstituteKey"),
         [](const UserDefaults& d) -> QVariant {
             return d.stringValue(QStringLiteral("dictationGlobeSubstituteKey"))
                 .value_or(QString());
         },
         {},
         QStringLiteral("dictation_globe_substitute_key"),
         QStringLiteral("Globe key stand-in changed"),
         QStringLiteral("key")});
    add({P::translationPasteBehavior,
         G::tools,
         QStringLiteral("translationPasteBehavior"),
         keyOf(kTranslationPasteBehavior),
         [](const UserDefaults& d) -> QVariant {
             return rawValue(Preferences::translationPasteBehavior(d));
         },
         {},
         QStringLiteral("translation_paste_behavior"),
         QStringLiteral("Translation paste behavior changed"),
         mode});
    add({P::translateToolSound,
         G::tools,
         QStringLiteral("translateToolSoundEnabled"),
         userDefaultsKey(SoundFeedbackTool::translateTool),
         soundOf(SoundFeedbackTool::translateTool),
         {},
         QStringLiteral("translate_tool_sound_enabled"),
         QStringLiteral("Translate tool sound toggled"),
         enabled});
    add({P::urlLocalizationEnabled,
         G::tools,
         QStringLiteral("urlLocalizationEnabled"),
         keyOf(kUrlLocalizationEnabled),
         flag(kUrlLocalizationEnabled, false),
         {},
         QStringLiteral("url_localization_enabled"),
         QStringLiteral("URL localization toggled"),
         enabled});
    add({P::grammarFixPasteBehavior,
         G::tools,
         QStringLiteral("grammarFixPasteBehavior"),
         keyOf(PreferenceKeys::grammarFixPasteBehavior),
         [](const UserDefaults& d) -> QVariant {
             return rawValue(Preferences::grammarFixPasteBehavior(d));
         },
         {},
         QStringLiteral("grammar_fix_paste_behavior"),
         QStringLiteral("Grammar fix paste behavior changed"),
         mode});
    add({P::grammarFixSound,
         G::tools,
         QStringLiteral("grammarFixSoundEnabled"),
         userDefaultsKey(SoundFeedbackTool::grammarFixTool),
         soundOf(SoundFeedbackTool::grammarFixTool),
         {},
         QStringLiteral("grammar_fix_sound_enabled"),
         QStringLiteral("Grammar fix sound toggled"),
         enabled});
    add({P::draftReplySecondCopy, G::tools, QStringLiteral("draftReplyLanguageMode"),
         keyOf(PreferenceKeys::draftReplyLanguageMode),
         [](const UserDefaults& d) -> QVariant {
             return Preferences::draftReplyLanguageMode(d) ==
                    DraftReplyLanguageMode::customerPlusSecond;
         },
         [](const QVariant& on) -> QVariant {
             return rawValue(on.toBool() ? DraftReplyLanguageMode::customerPlusSecond
                                         : DraftReplyLanguageMode::customerOnly);
         },
         QStringLiteral("draft_reply_second_language_enabled"),
         QStringLiteral("Reply to This second-language copy toggled"), enabled});
    add({P::draftReplySecondLanguage,
         G::tools,
         QStringLiteral("draftReplySecondLanguageId"),
         keyOf(PreferenceKeys::draftReplySecondLanguageCode),
         [](const UserDefaults& d) -> QVariant {
             return Preferences::draftReplySecondLanguageCode(d);
         },
         {},
         QStringLiteral("draft_reply_second_language"),
         QStringLiteral("Reply to This second language changed"),
         QStringLiteral("language")});
    add({P::translateHeaderEnabled,
         G::tools,
         QStringLiteral("translateHeaderEnabled"),
         keyOf(kTranslateHeaderEnabled),
         flag(kTranslateHeaderEnabled, false),
         {},
         QStringLiteral("translate_header_enabled"),
         QStringLiteral("Translate header toggled"),
         enabled});
    // The field keeps the text exactly as typed; the translation reads it trimmed.
    add({P::translateHeaderTemplate,
         G::tools,
         QStringLiteral("translateHeaderTemplate"),
         keyOf(kTranslateHeaderTemplate),
         [](const UserDefaults& d) -> QVariant {
             return d.stringValue(keyOf(kTranslateHeaderTemplate)).value_or(QString());
         },
         {},
         {},
         {},
         {}});
    return rows;
}

} // namespace

const std::vector<WriteThroughRow>& SettingsWriteThrough::table() {
    static const std::vector<WriteThroughRow> rows = makeTable();
    return rows;
}

const WriteThroughRow& SettingsWriteThrough::row(SettingsPreference preference) {
    for (const WriteThroughRow& row : table()) {
        if (row.preference == preference) {
            return row;
        }
    }
    Q_UNREACHABLE();
}

SettingsWriteThrough::SettingsWriteThrough(UserDefaults& defaults, SettingsManager* settings,
                                           QObject* parent)
    : QObject(parent), m_defaults(defaults), m_settings(settings) {
    for (const WriteThroughRow& row : table()) {
        m_values[row.preference] = row.read(m_defaults);
    }
}

QVariant SettingsWriteThrough::value(SettingsPreference preference) const {
    const auto found = m_values.find(preference);
    return found == m_values.end() ? QVariant() : found->second;
}

void SettingsWriteThrough::assign(SettingsPreference preference, const QVariant& value) {
    QVariant& held = m_values[preference];
    if (held == value) {
        return;
    }
    held = value;
    Q_EMIT valueChanged(preference);
}

void SettingsWriteThrough::reload(SettingsPreferenceGroup group) {
    for (const WriteThroughRow& row : table()) {
        if (row.group == group) {
            assign(row.preference, row.read(m_defaults));
        }
    }
}

void SettingsWriteThrough::reloadAll() {
    reload(SettingsPreferenceGroup::general);
    reload(SettingsPreferenceGroup::tools);
}

void SettingsWriteThrough::commit(SettingsPreference preference, const QVariant& value) {
    const WriteThroughRow& row = SettingsWriteThrough::row(preference);
    const QVariant previous = this->value(preference);
    assign(preference, value);
    m_defaults.setValue(row.key, row.raw ? row.raw(value) : value);
    passOn(preference, value);

    const QString shown =
        value.typeId() == QMetaType::Bool ? booleanText(value.toBool()) : value.toString();
    AnalyticsService* analytics = m_settings ? m_settings->analyticsService() : nullptr;
    const auto report = [&] {
        if (analytics && !row.settingName.isEmpty()) {
            const QString before = previous.typeId() == QMetaType::Bool
                                       ? booleanText(previous.toBool())
                                       : previous.toString();
            analytics->track(analytics::settingChanged{
                row.settingName, shown,
                row.reportsPrevious ? std::optional<QString>(before) : std::nullopt});
        }
    };
    const auto log = [&] {
        if (!row.logLine.isEmpty()) {
            Log::info(Log::Category::settings, row.logLine, {{row.metadataKey, shown}});
        }
    };
    // The trigger's line comes before its event, as the snippet page has always logged it.
    if (row.reportsPrevious) {
        log();
        report();
    } else {
        report();
        log();
    }
}

void SettingsWriteThrough::passOn(SettingsPreference preference, const QVariant& value) {
    if (!m_settings) {
        return;
    }
    if (preference == SettingsPreference::snippetTriggerPrefix) {
        if (const auto snippets = m_settings->snippetService().lock()) {
            snippets->updateTriggerPrefix(value.toString());
        }
    } else if (preference == SettingsPreference::snippetShowSuggestionPanel && !value.toBool()) {
        if (const auto snippets = m_settings->snippetService().lock()) {
            snippets->hideSuggestions();
        }
    } else if (preference == SettingsPreference::dictationGlobeSubstituteKey) {
        // The key tap picks the stand-in up when it is told the activation key again.
        if (const auto dictation = m_settings->keyDictationService().lock()) {
            dictation->updateActivationKey(m_settings->dictationActivationKey());
        }
    }
}

} // namespace penwick
