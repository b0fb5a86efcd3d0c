#include "settings/Preferences.h"

#include "logging/Log.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaType>

namespace penwick {

namespace {

QString key(QStringView k) {
    return k.toString();
}

bool booleanPreference(const UserDefaults& d, QStringView k, bool fallback) {
    const auto stored = d.value(key(k));
    return stored ? UserDefaults::readAsBoolean(*stored) : fallback;
}

// Absent or not a string gives `absent`; a string naming no case gives `other`.
template <typename E> E enumPreference(const UserDefaults& d, QStringView k, E fallback) {
    const auto stored = d.stringValue(key(k));
    if (!stored) {
        return fallback;
    }
    return enumFromRawValue<E>(*stored).value_or(fallback);
}

QStringList stringList(const UserDefaults& d, QStringView k) {
    QStringList out;
    const auto stored = d.arrayValue(key(k));
    if (!stored) {
        return out;
    }
    for (const QVariant& v : *stored) {
        if (v.typeId() == QMetaType::QString) {
            out.append(v.toString());
        }
    }
    return out;
}

void storeStringList(UserDefaults& d, QStringView k, const QStringList& list) {
    QVariantList values;
    for (const QString& s : list) {
        values.append(s);
    }
    d.setValue(key(k), values);
}

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

} // namespace

bool Preferences::crashReportingEnabled(const UserDefaults& d) {
    return booleanPreference(d, PreferenceKeys::crashReportingEnabled, true);
}
bool Preferences::helperWickEnabled(const UserDefaults& d) {
    return booleanPreference(d, PreferenceKeys::helperWickEnabled, true);
}
bool Preferences::snippetExpansionEnabled(const UserDefaults& d) {
    return booleanPreference(d, PreferenceKeys::snippetExpansionEnabled, true);
}
bool Preferences::snippetShowSuggestionPanel(const UserDefaults& d) {
    return booleanPreference(d, PreferenceKeys::snippetShowSuggestionPanel, true);
}
bool Preferences::transcriptionStyledModeEnabled(const UserDefaults& d) {
    return booleanPreference(d, PreferenceKeys::transcriptionStyledModeEnabled, true);
}
bool Preferences::transcriptionReplyModeEnabled(const UserDefaults& d) {
    return booleanPreference(d, PreferenceKeys::transcriptionReplyModeEnabled, true);
}
bool Preferences::soundFeedbackEnabled(const UserDefaults& d) {
    return booleanPreference(d, PreferenceKeys::soundFeedbackEnabled, true);
}
bool Preferences::soundFeedbackEnabledFor(SoundFeedbackTool tool, const UserDefaults& d) {
    const auto own = d.value(userDefaultsKey(tool));
    return own ? UserDefaults::readAsBoolean(*own) : soundFeedbackEnabled(d);
}
bool Preferences::keyDictationEnabled(const UserDefaults& d) {
    return booleanPreference(d, PreferenceKeys::keyDictationEnabled, false);
}

bool Preferences::useWebTemplateEditor(const UserDefaults& d) {
    // Only a value that is itself a Boolean (or the numbers 0 and 1) counts; text such as "no"
    // cannot be read as one and keeps the default.
    const auto stored = d.value(key(PreferenceKeys::useWebTemplateEditor));
    if (!stored) {
        return true;
    }
    if (stored->typeId() == QMetaType::Bool) {
        return stored->toBool();
    }
    if (stored->typeId() == QMetaType::LongLong || stored->typeId() == QMetaType::Double) {
        return stored->toDouble() != 0.0;
    }
    return true;
}

DraftReplyLanguageMode Preferences::draftReplyLanguageMode(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::draftReplyLanguageMode,
                          DraftReplyLanguageMode::customerOnly);
}

QString Preferences::draftReplySecondLanguageCode(const UserDefaults& d) {
    const auto stored = d.stringValue(key(PreferenceKeys::draftReplySecondLanguageCode));
    if (!stored) {
        return QStringLiteral("en");
    }
    qsizetype begin = 0;
    qsizetype end = stored->size();
    while (begin < end && isSpaceOrTab(stored->at(begin))) {
        ++begin;
    }
    while (end > begin && isSpaceOrTab(stored->at(end - 1))) {
        --end;
    }
    const QString trimmed = stored->mid(begin, end - begin);
    return trimmed.isEmpty() ? QStringLiteral("en") : trimmed;
}

GrammarFixPasteBehavior Preferences::grammarFixPasteBehavior(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::grammarFixPasteBehavior,
                          GrammarFixPasteBehavior::autoReplace);
}

TranslationPasteBehavior Preferences::translationPasteBehavior(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::translationPasteBehavior,
                          TranslationPasteBehavior::autoReplace);
}
QuickPasteBehavior Preferences::quickPasteBehavior(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::quickPasteBehavior, QuickPasteBehavior::autoPaste);
}
SnippetExpansionMode Preferences::snippetExpansionMode(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::snippetExpansionMode,
                          SnippetExpansionMode::autoExpand);
}
SnippetTriggerMode Preferences::snippetTriggerMode(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::snippetTriggerMode, SnippetTriggerMode::manual);
}

SnippetTriggerPrefix Preferences::snippetTriggerPrefix(const UserDefaults& d) {
    const auto stored = d.value(key(PreferenceKeys::snippetTriggerPrefix));
    if (!stored) {
        return SnippetTriggerPrefix::semicolon;
    }
    if (stored->typeId() == QMetaType::QString) {
        if (auto prefix = enumFromRawValue<SnippetTriggerPrefix>(stored->toString())) {
            return *prefix;
        }
    }
    Log::warning(
        Log::Category::settings,
        QStringLiteral("Unrecognised snippet trigger prefix stored — falling back to semicolon"),
        {{QStringLiteral("raw"), stored->toString()}});
    return SnippetTriggerPrefix::semicolon;
}

HelperWickSearchScope Preferences::helperWickSearchScope(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::helperWickSearchScope, HelperWickSearchScope::name);
}
void Preferences::setHelperWickSearchScope(HelperWickSearchScope scope, UserDefaults& d) {
    d.setValue(key(PreferenceKeys::helperWickSearchScope), rawValue(scope));
}
PWDictationActivationKey Preferences::dictationActivationKey(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::dictationActivationKey,
                          PWDictationActivationKey::fnKey);
}
PWDictationPasteMode Preferences::dictationPasteMode(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::dictationPasteMode, PWDictationPasteMode::autoPaste);
}
TemplateSortMode Preferences::templateSortMode(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::templateSortMode, TemplateSortMode::manual);
}
void Preferences::setTemplateSortMode(TemplateSortMode mode, UserDefaults& d) {
    d.setValue(key(PreferenceKeys::templateSortMode), rawValue(mode));
}
TemplateFilterMode Preferences::templateFilterMode(const UserDefaults& d) {
    return enumPreference(d, PreferenceKeys::templateFilterMode, TemplateFilterMode::all);
}

QStringList Preferences::recentTranslateLanguages(const UserDefaults& d) {
    return stringList(d, PreferenceKeys::recentTranslateLanguages);
}
QStringList Preferences::pinnedTranslateLanguages(const UserDefaults& d) {
    return stringList(d, PreferenceKeys::pinnedTranslateLanguages);
}

void Preferences::recordRecentTranslateLanguage(const QString& code, UserDefaults& d) {
    QStringList list = recentTranslateLanguages(d);
    list.removeAll(code);
    list.prepend(code);
    while (list.size() > 3) {
        list.removeLast();
    }
    storeStringList(d, PreferenceKeys::recentTranslateLanguages, list);
}

void Preferences::togglePinnedTranslateLanguage(const QString& code, UserDefaults& d) {
    QStringList list = pinnedTranslateLanguages(d);
    if (list.contains(code)) {
        list.removeAll(code);
    } else {
        list.append(code);
    }
    storeStringList(d, PreferenceKeys::pinnedTranslateLanguages, list);
}

void Preferences::clearPerUserDictationSettings(UserDefaults& d) {
    for (const char* k : {"voiceTranscribeSelectedStyleID", "transcriptionStyledModeEnabled",
                          "transcriptionReplyModeEnabled", "styleStableIdBackfillRanV1",
                          "styleEmbeddingResetRanV1"}) {
        d.remove(QString::fromLatin1(k));
    }
}

QString triggerCharacter(SnippetTriggerPrefix prefix) {
    const QString raw = rawValue(prefix);
    return raw.isEmpty() ? QStringLiteral(";") : raw.left(1);
}

QString displayName(PWDictationActivationKey key) {
    switch (key) {
    case PWDictationActivationKey::capsLock:
        return QCoreApplication::translate("Preferences", "Caps Lock");
    case PWDictationActivationKey::fnKey:
        return QCoreApplication::translate("Preferences", "Globe (FN) Key");
    }
    return {};
}

QString displayName(PWDictationPasteMode mode) {
    switch (mode) {
    case PWDictationPasteMode::autoPaste:
        return QCoreApplication::translate("Preferences", "Auto-paste");
    case PWDictationPasteMode::clipboardOnly:
        return QCoreApplication::translate("Preferences", "Clipboard only");
    }
    return {};
}

QString userDefaultsKey(SoundFeedbackTool tool) {
    switch (tool) {
    case SoundFeedbackTool::helperWick:
        return QStringLiteral("soundFeedbackHelperWickEnabled");
    case SoundFeedbackTool::snippet:
        return QStringLiteral("soundFeedbackSnippetEnabled");
    case SoundFeedbackTool::dictation:
        return QStringLiteral("soundFeedbackDictationEnabled");
    case SoundFeedbackTool::translateTool:
        return QStringLiteral("soundFeedbackTranslateToolEnabled");
    case SoundFeedbackTool::grammarFixTool:
        return QStringLiteral("soundFeedbackGrammarFixToolEnabled");
    }
    return {};
}

const std::vector<PWSupportedLanguage>& PWSupportedLanguage::all() {
    static const std::vector<PWSupportedLanguage> rows = {
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("\U0001F1EC\U0001F1E7")},
        {QStringLiteral("uk"), QStringLiteral("Ukrainian"), QStringLiteral("\U0001F1FA\U0001F1E6")},
        {QStringLiteral("es"), QStringLiteral("Spanish"), QStringLiteral("\U0001F1EA\U0001F1F8")},
        {QStringLiteral("fr"), QStringLiteral("French"), QStringLiteral("\U0001F1EB\U0001F1F7")},
        {QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("\U0001F1E9\U0001F1EA")},
        {QStringLiteral("pt-BR"), QStringLiteral("Portuguese"),
         QStringLiteral("\U0001F1E7\U0001F1F7")},
        {QStringLiteral("zh-Hans"), QStringLiteral("Chinese"),
         QStringLiteral("\U0001F1E8\U0001F1F3")},
        {QStringLiteral("ja"), QStringLiteral("Japanese"), QStringLiteral("\U0001F1EF\U0001F1F5")},
        {QStringLiteral("ko"), QStringLiteral("Korean"), QStringLiteral("\U0001F1F0\U0001F1F7")},
        {QStringLiteral("ru"), QStringLiteral("Russian"), QStringLiteral("\U0001F3F3\uFE0F")},
    };
    return rows;
}

PWSupportedLanguage PWSupportedLanguage::forLanguageCode(const QString& languageCode) {
    const QString code = languageCode.isEmpty() ? QStringLiteral("en") : languageCode;
    for (const PWSupportedLanguage& row : all()) {
        const QString base = row.id.section(u'-', 0, 0);
        if (code.startsWith(base) || row.id.startsWith(code)) {
            return row;
        }
    }
    return all().front();
}

PWSupportedLanguage PWSupportedLanguage::systemDefault() {
    const QLocale locale;
    QString code;
    if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage) {
        code = locale.name().section(u'_', 0, 0);
    }
    return forLanguageCode(code);
}

size_t qHash(const PWSupportedLanguage& language, size_t seed) {
    return qHashMulti(seed, language.id, language.name, language.flag);
}

} // namespace penwick
