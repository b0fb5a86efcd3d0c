#pragma once

#include "foundation/UserDefaults.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// The user's preferences and the small enumerations they are expressed in. Nothing registers
// defaults: every accessor supplies its own default when the key is absent and its own fallback
// when the stored value is not one it knows. Enumerated preferences are stored as the raw value
// of the case, which is part of the stored format.

namespace penwick {

enum class DraftReplyLanguageMode { customerOnly, customerPlusSecond };
enum class GrammarFixPasteBehavior { autoReplace, copyOnly };
enum class TranslationPasteBehavior { autoReplace, copyOnly };
enum class QuickPasteBehavior { autoPaste, copyOnly };
enum class SnippetExpansionMode { autoExpand, copyOnly };
enum class SnippetTriggerMode { manual, smart };
enum class SnippetTriggerPrefix { semicolon, colon, slash, backslash, hyphen, emDash, equals };
enum class HelperWickSearchScope { name, content, all };
enum class PWDictationPasteMode { autoPaste, clipboardOnly };
enum class PWDictationActivationKey { capsLock, fnKey };
enum class PWDictationActivationInteraction { tap, hold, doubleTap };
// Owned by the template library; only read and written here.
enum class TemplateSortMode {
    manual,
    alphabeticalAZ,
    alphabeticalZA,
    mostUsed,
    recentlyUsed,
    recentlyCreated
};
enum class TemplateFilterMode { all };

enum class SoundFeedbackTool { helperWick, snippet, dictation, translateTool, grammarFixTool };

// The raw value of every case, in declaration order. Specialised below for each enumeration.
template <typename E> struct EnumRawValues;

#define PENWICK_RAW_VALUES(Enum, ...)                                                              \
    template <> struct EnumRawValues<Enum> {                                                       \
        static constexpr std::pair<Enum, QStringView> table[] = {__VA_ARGS__};                     \
    };

PENWICK_RAW_VALUES(DraftReplyLanguageMode, {DraftReplyLanguageMode::customerOnly, u"customerOnly"},
                   {DraftReplyLanguageMode::customerPlusSecond, u"customerPlusSecond"})
PENWICK_RAW_VALUES(GrammarFixPasteBehavior, {GrammarFixPasteBehavior::autoReplace, u"auto_replace"},
                   {GrammarFixPasteBehavior::copyOnly, u"copy_only"})
PENWICK_RAW_VALUES(TranslationPasteBehavior,
                   {TranslationPasteBehavior::autoReplace, u"auto_replace"},
                   {TranslationPasteBehavior::copyOnly, u"copy_only"})
PENWICK_RAW_VALUES(QuickPasteBehavior, {QuickPasteBehavior::autoPaste, u"auto_paste"},
                   {QuickPasteBehavior::copyOnly, u"copy_only"})
PENWICK_RAW_VALUES(SnippetExpansionMode, {SnippetExpansionMode::autoExpand, u"auto_expand"},
                   {SnippetExpansionMode::copyOnly, u"copy_only"})
PENWICK_RAW_VALUES(SnippetTriggerMode, {SnippetTriggerMode::manual, u"manual"},
                   {SnippetTriggerMode::smart, u"smart"})
PENWICK_RAW_VALUES(SnippetTriggerPrefix, {SnippetTriggerPrefix::semicolon, u";"},
                   {SnippetTriggerPrefix::colon, u":"}, {SnippetTriggerPrefix::slash, u"/"},
                   {SnippetTriggerPrefix::backslash, u"\\"}, {SnippetTriggerPrefix::hyphen, u"-"},
                   {SnippetTriggerPrefix::emDash, u"\u2014"}, {SnippetTriggerPrefix::equals, u"="})
PENWICK_RAW_VALUES(HelperWickSearchScope, {HelperWickSearchScope::name, u"name"},
                   {HelperWickSearchScope::content, u"content"},
                   {HelperWickSearchScope::all, u"all"})
PENWICK_RAW_VALUES(PWDictationPasteMode, {PWDictationPasteMode::autoPaste, u"autoPaste"},
                   {PWDictationPasteMode::clipboardOnly, u"clipboardOnly"})
PENWICK_RAW_VALUES(PWDictationActivationKey, {PWDictationActivationKey::capsLock, u"capsLock"},
                   {PWDictationActivationKey::fnKey, u"fnKey"})
PENWICK_RAW_VALUES(PWDictationActivationInteraction,
                   {PWDictationActivationInteraction::tap, u"tap"},
                   {PWDictationActivationInteraction::hold, u"hold"},
                   {PWDictationActivationInteraction::doubleTap, u"double_tap"})
PENWICK_RAW_VALUES(TemplateSortMode, {TemplateSortMode::manual, u"manual"},
                   {TemplateSortMode::alphabeticalAZ, u"alphabeticalAZ"},
                   {TemplateSortMode::alphabeticalZA, u"alphabeticalZA"},
                   {TemplateSortMode::mostUsed, u"mostUsed"},
                   {TemplateSortMode::recentlyUsed, u"recentlyUsed"},
                   {TemplateSortMode::recentlyCreated, u"recentlyCreated"})
PENWICK_RAW_VALUES(TemplateFilterMode, {TemplateFilterMode::all, u"all"})

#undef PENWICK_RAW_VALUES

// Only the preference enumerations (those with EnumRawValues), so the model's functions of the
// same names can be used beside these.
template <typename E>
concept PreferenceEnum = requires {
    EnumRawValues<E>::table;
};

template <PreferenceEnum E> QString rawValue(E value) {
    for (const auto& [c, raw] : EnumRawValues<E>::table) {
        if (c == value) {
            return raw.toString();
        }
    }
    return {};
}

// Exact, case-sensitive match of the whole string; std::nullopt for anything else.
template <PreferenceEnum E> std::optional<E> enumFromRawValue(QStringView raw) {
    for (const auto& [c, r] : EnumRawValues<E>::table) {
        if (r == raw) {
            return c;
        }
    }
    return std::nullopt;
}

template <PreferenceEnum E> std::vector<E> allCases() {
    std::vector<E> out;
    for (const auto& entry : EnumRawValues<E>::table) {
        out.push_back(entry.first);
    }
    return out;
}

// The trigger text of a prefix: the first character of its raw value.
QString triggerCharacter(SnippetTriggerPrefix prefix);
// English display names, translated through the application's string table.
QString displayName(PWDictationActivationKey key);
QString displayName(PWDictationPasteMode mode);

QString userDefaultsKey(SoundFeedbackTool tool);

// A dictation language of the transcription panel.
struct PWSupportedLanguage {
    QString id;
    QString name;
    QString flag;

    bool operator==(const PWSupportedLanguage&) const = default;

    static const std::vector<PWSupportedLanguage>& all();
    // The row for the current locale's language; English when none matches.
    static PWSupportedLanguage systemDefault();
    // The same choice for a given language code ("pt", "zh"); empty means English.
    static PWSupportedLanguage forLanguageCode(const QString& languageCode);
};

size_t qHash(const PWSupportedLanguage& language, size_t seed = 0);

// Static accessors over the user defaults. Each reads afresh on every call and never fails.
class Preferences {
public:
    static bool crashReportingEnabled(const UserDefaults& d);
    static bool helperWickEnabled(const UserDefaults& d);
    static bool snippetExpansionEnabled(const UserDefaults& d);
    static bool snippetShowSuggestionPanel(const UserDefaults& d);
    static bool transcriptionStyledModeEnabled(const UserDefaults& d);
    static bool transcriptionReplyModeEnabled(const UserDefaults& d);
    static bool soundFeedbackEnabled(const UserDefaults& d);
    // A tool follows the global switch until its own switch has been set.
    static bool soundFeedbackEnabledFor(SoundFeedbackTool tool, const UserDefaults& d);
    // The template editor switch: true (the web editor) unless the key holds a Boolean false.
    static bool useWebTemplateEditor(const UserDefaults& d);
    // The stored "capsLockDictationEnabled", false when absent.
    static bool keyDictationEnabled(const UserDefaults& d);

    static DraftReplyLanguageMode draftReplyLanguageMode(const UserDefaults& d);
    // Trimmed of spaces and tabs; "en" when absent or blank.
    static QString draftReplySecondLanguageCode(const UserDefaults& d);
    static GrammarFixPasteBehavior grammarFixPasteBehavior(const UserDefaults& d);
    static TranslationPasteBehavior translationPasteBehavior(const UserDefaults& d);
    static QuickPasteBehavior quickPasteBehavior(const UserDefaults& d);
    static SnippetExpansionMode snippetExpansionMode(const UserDefaults& d);
    static SnippetTriggerMode snippetTriggerMode(const UserDefaults& d);
    // Logs a warning when the stored string is none of the prefixes.
    static SnippetTriggerPrefix snippetTriggerPrefix(const UserDefaults& d);
    static HelperWickSearchScope helperWickSearchScope(const UserDefaults& d);
    static void setHelperWickSearchScope(HelperWickSearchScope scope, UserDefaults& d);
    static PWDictationActivationKey dictationActivationKey(const UserDefaults& d);
    static PWDictationPasteMode dictationPasteMode(const UserDefaults& d);
    static TemplateSortMode templateSortMode(const UserDefaults& d);
    static void setTemplateSortMode(TemplateSortMode mode, UserDefaults& d);
    static TemplateFilterMode templateFilterMode(const UserDefaults& d);

    // Most recent first, at most three entries.
    static void recordRecentTranslateLanguage(const QString& code, UserDefaults& d);
    static void togglePinnedTranslateLanguage(const QString& code, UserDefaults& d);
    static QStringList recentTranslateLanguages(const UserDefaults& d);
    static QStringList pinnedTranslateLanguages(const UserDefaults& d);
    // Removes the per-user dictation keys at sign-out.
    static void clearPerUserDictationSettings(UserDefaults& d);
};

namespace PreferenceKeys {
inline constexpr QStringView crashReportingEnabled = u"crashReportingEnabled";
inline constexpr QStringView helperWickEnabled = u"helperWickEnabled";
inline constexpr QStringView snippetExpansionEnabled = u"snippetExpansionEnabled";
inline constexpr QStringView snippetShowSuggestionPanel = u"snippetShowSuggestionPanel";
inline constexpr QStringView transcriptionStyledModeEnabled = u"transcriptionStyledModeEnabled";
inline constexpr QStringView transcriptionReplyModeEnabled = u"transcriptionReplyModeEnabled";
inline constexpr QStringView soundFeedbackEnabled = u"soundFeedbackEnabled";
inline constexpr QStringView useWebTemplateEditor = u"useWebTemplateEditor";
inline constexpr QStringView keyDictationEnabled = u"capsLockDictationEnabled";
inline constexpr QStringView draftReplyLanguageMode = u"draftReplyLanguageMode";
inline constexpr QStringView draftReplySecondLanguageCode = u"draftReplySecondLanguageCode";
inline constexpr QStringView grammarFixPasteBehavior = u"grammarFixPasteBehavior";
inline constexpr QStringView translationPasteBehavior = u"translationPasteBehavior";
inline constexpr QStringView quickPasteBehavior = u"quickPasteBehavior";
inline constexpr QStringView snippetExpansionMode = u"snippetExpansionMode";
inline constexpr QStringView snippetTriggerMode = u"snippetTriggerMode";
inline constexpr QStringView snippetTriggerPrefix = u"snippetTriggerPrefix";
inline constexpr QStringView helperWickSearchScope = u"helperWickSearchScope";
inline constexpr QStringView dictationActivationKey = u"dictationActivationKey";
inline constexpr QStringView dictationPasteMode = u"capsLockDictationPasteMode";
inline constexpr QStringView templateSortMode = u"templateSortMode";
inline constexpr QStringView templateFilterMode = u"templateFilterMode";
inline constexpr QStringView recentTranslateLanguages = u"helperWickRecentTranslateLanguages";
inline constexpr QStringView pinnedTranslateLanguages = u"helperWickPinnedTranslateLanguages";
// The rewrite tool's choice: a category's raw value ("scenarios" when absent) and a subtool's raw
// value ("angryCustomer" when absent; an empty or unknown value means none is chosen).
inline constexpr QStringView rewriteToolCategory = u"rewriteToolCategory";
inline constexpr QStringView rewriteToolSubtool = u"rewriteToolSubtool";
} // namespace PreferenceKeys

} // namespace penwick
