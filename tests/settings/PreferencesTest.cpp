#include "settings/Preferences.h"

#include "support/LogCapture.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

using namespace penwick;

namespace {

struct BoolCase {
    const char* name;
    const char* key;
    std::function<bool(const UserDefaults&)> read;
};

const std::vector<BoolCase>& boolAccessors() {
    static const std::vector<BoolCase> cases = {
        {"crashReporting", "crashReportingEnabled",
         [](const UserDefaults& d) { return Preferences::crashReportingEnabled(d); }},
        {"helperWick", "helperWickEnabled",
         [](const UserDefaults& d) { return Preferences::helperWickEnabled(d); }},
        {"snippetExpansion", "snippetExpansionEnabled",
         [](const UserDefaults& d) { return Preferences::snippetExpansionEnabled(d); }},
        {"suggestionPanel", "snippetShowSuggestionPanel",
         [](const UserDefaults& d) { return Preferences::snippetShowSuggestionPanel(d); }},
        {"styled", "transcriptionStyledModeEnabled",
         [](const UserDefaults& d) { return Preferences::transcriptionStyledModeEnabled(d); }},
        {"reply", "transcriptionReplyModeEnabled",
         [](const UserDefaults& d) { return Preferences::transcriptionReplyModeEnabled(d); }},
        {"sound", "soundFeedbackEnabled",
         [](const UserDefaults& d) { return Preferences::soundFeedbackEnabled(d); }},
    };
    return cases;
}

} // namespace

TEST(PreferencesTest, BooleanAccessorsDefaultOnlyWhenAbsentAndHonourStoredValues) {
    // (stored value, expected reading); an invalid QVariant means the key is absent.
    const std::vector<std::pair<QVariant, bool>> table = {
        {QVariant(), true},
        {QVariant(false), false},
        {QVariant(true), true},
        {QVariant(qint64(0)), false},
        {QVariant(qint64(2)), true},
        {QVariant(0.0), false},
        {QVariant(QStringLiteral("NO")), false},
        {QVariant(QStringLiteral("yes")), true},
        {QVariant(QStringLiteral("true")), true},
        {QVariant(QStringLiteral("  -007")), true},
        {QVariant(QStringLiteral("0")), false},
        {QVariant(QStringLiteral("garbage")), false},
        {QVariant(QByteArray("1")), false},
    };
    for (const BoolCase& accessor : boolAccessors()) {
        for (const auto& [stored, expected] : table) {
            UserDefaults d;
            if (stored.isValid()) {
                d.setValue(QString::fromLatin1(accessor.key), stored);
            }
            EXPECT_EQ(accessor.read(d), expected)
                << accessor.name << " stored " << stored.toString().toStdString();
        }
    }
}

TEST(PreferencesTest, EmptyDefaultsGiveEveryDocumentedDefault) {
    UserDefaults d;
    EXPECT_EQ(Preferences::draftReplyLanguageMode(d), DraftReplyLanguageMode::customerOnly);
    EXPECT_EQ(Preferences::draftReplySecondLanguageCode(d), "en");
    EXPECT_EQ(Preferences::grammarFixPasteBehavior(d), GrammarFixPasteBehavior::autoReplace);
    EXPECT_EQ(Preferences::quickPasteBehavior(d), QuickPasteBehavior::autoPaste);
    EXPECT_EQ(Preferences::snippetExpansionMode(d), SnippetExpansionMode::autoExpand);
    EXPECT_EQ(Preferences::snippetTriggerMode(d), SnippetTriggerMode::manual);
    EXPECT_EQ(Preferences::helperWickSearchScope(d), HelperWickSearchScope::name);
    EXPECT_EQ(Preferences::dictationActivationKey(d), PWDictationActivationKey::fnKey);
    EXPECT_EQ(Preferences::dictationPasteMode(d), PWDictationPasteMode::autoPaste);
    EXPECT_EQ(Preferences::templateSortMode(d), TemplateSortMode::manual);
    EXPECT_EQ(Preferences::templateFilterMode(d), TemplateFilterMode::all);
    EXPECT_FALSE(Preferences::keyDictationEnabled(d));
    EXPECT_TRUE(Preferences::useWebTemplateEditor(d));
    EXPECT_TRUE(d.keys().isEmpty()) << "reading must not write";
}

TEST(PreferencesTest, EnumeratedPreferencesMatchRawValuesExactly) {
    struct Case {
        const char* key;
        QVariant stored;
        std::function<QString(const UserDefaults&)> read;
        QString expectedRaw;
    };
    auto quick = [](const UserDefaults& d) { return rawValue(Preferences::quickPasteBehavior(d)); };
    auto paste = [](const UserDefaults& d) { return rawValue(Preferences::dictationPasteMode(d)); };
    auto key = [](const UserDefaults& d) {
        return rawValue(Preferences::dictationActivationKey(d));
    };
    auto sort = [](const UserDefaults& d) { return rawValue(Preferences::templateSortMode(d)); };
    auto grammar = [](const UserDefaults& d) {
        return rawValue(Preferences::grammarFixPasteBehavior(d));
    };
    auto mode = [](const UserDefaults& d) {
        return rawValue(Preferences::draftReplyLanguageMode(d));
    };
    const std::vector<Case> table = {
        {"quickPasteBehavior", QStringLiteral("copy_only"), quick, "copy_only"},
        {"quickPasteBehavior", QStringLiteral("copyOnly"), quick, "auto_paste"},
        {"quickPasteBehavior", qint64(1), quick, "auto_paste"},
        {"capsLockDictationPasteMode", QStringLiteral("clipboardOnly"), paste, "clipboardOnly"},
        {"capsLockDictationPasteMode", QStringLiteral("clipboard_only"), paste, "autoPaste"},
        {"dictationActivationKey", QStringLiteral("capsLock"), key, "capsLock"},
        {"dictationActivationKey", QStringLiteral("CapsLock"), key, "fnKey"},
        {"dictationActivationKey", QStringLiteral("capsLock "), key, "fnKey"},
        {"templateSortMode", QStringLiteral("recentlyCreated"), sort, "recentlyCreated"},
        {"templateSortMode", QStringLiteral("bogus"), sort, "manual"},
        {"grammarFixPasteBehavior", QStringLiteral("copy_only"), grammar, "copy_only"},
        {"draftReplyLanguageMode", QStringLiteral("customerPlusSecond"), mode,
         "customerPlusSecond"},
        {"draftReplyLanguageMode", true, mode, "customerOnly"},
    };
    for (const Case& c : table) {
        UserDefaults d;
        d.setValue(QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(c.read(d), c.expectedRaw) << c.key << " = " << c.stored.toString().toStdString();
    }
}

TEST(PreferencesTest, TriggerPrefixWarnsOnlyForUnknownValues) {
    test::LogCapture log;
    UserDefaults d;
    EXPECT_EQ(Preferences::snippetTriggerPrefix(d), SnippetTriggerPrefix::semicolon);
    d.setValue(QStringLiteral("snippetTriggerPrefix"), QStringLiteral("\u2014"));
    EXPECT_EQ(Preferences::snippetTriggerPrefix(d), SnippetTriggerPrefix::emDash);
    d.setValue(QStringLiteral("snippetTriggerPrefix"), QStringLiteral("\\"));
    EXPECT_EQ(Preferences::snippetTriggerPrefix(d), SnippetTriggerPrefix::backslash);
    EXPECT_TRUE(log.lines("settings").isEmpty());

    d.setValue(QStringLiteral("snippetTriggerPrefix"), QStringLiteral("#"));
    EXPECT_EQ(Preferences::snippetTriggerPrefix(d), SnippetTriggerPrefix::semicolon);
    EXPECT_EQ(Preferences::snippetTriggerPrefix(d), SnippetTriggerPrefix::semicolon);
    const QString line = QStringLiteral(
        "Unrecognised snippet trigger prefix stored — falling back to semicolon {raw=#}");
    EXPECT_EQ(log.lines("settings"), QStringList({line, line}));
    EXPECT_EQ(d.stringValue(QStringLiteral("snippetTriggerPrefix")), "#");
}

TEST(PreferencesTest, TriggerCharactersAndRawValues) {
    EXPECT_EQ(triggerCharacter(SnippetTriggerPrefix::emDash), QStringLiteral("\u2014"));
    EXPECT_EQ(triggerCharacter(SnippetTriggerPrefix::backslash), "\\");
    EXPECT_EQ(allCases<SnippetTriggerPrefix>().size(), 7u);
    EXPECT_EQ(rawValue(PWDictationActivationInteraction::doubleTap), "double_tap");
    EXPECT_EQ(displayName(PWDictationActivationKey::fnKey), "Globe (FN) Key");
    EXPECT_EQ(displayName(PWDictationPasteMode::clipboardOnly), "Clipboard only");
}

TEST(PreferencesTest, SecondLanguageCodeTrimsSpacesAndTabsOnly) {
    const std::vector<std::pair<QVariant, QString>> table = {
        {QStringLiteral("  de\t"), "de"},
        {QStringLiteral("   "), "en"},
        {QStringLiteral("de\n"), "de\n"},
        {QStringLiteral("xx"), "xx"},
        {qint64(5), "en"},
    };
    for (const auto& [stored, expected] : table) {
        UserDefaults d;
        d.setValue(QStringLiteral("draftReplySecondLanguageCode"), stored);
        EXPECT_EQ(Preferences::draftReplySecondLanguageCode(d), expected);
    }
}

TEST(PreferencesTest, SoundFeedbackPerToolFollowsGlobalUntilSet) {
    UserDefaults d;
    d.setValue(QStringLiteral("soundFeedbackEnabled"), false);
    for (SoundFeedbackTool tool :
         {SoundFeedbackTool::helperWick, SoundFeedbackTool::snippet, SoundFeedbackTool::dictation,
          SoundFeedbackTool::translateTool, SoundFeedbackTool::grammarFixTool}) {
        EXPECT_FALSE(Preferences::soundFeedbackEnabledFor(tool, d));
    }
    d.setValue(QStringLiteral("soundFeedbackSnippetEnabled"), true);
    EXPECT_TRUE(Preferences::soundFeedbackEnabledFor(SoundFeedbackTool::snippet, d));
    EXPECT_FALSE(Preferences::soundFeedbackEnabledFor(SoundFeedbackTool::dictation, d));
    d.setValue(QStringLiteral("soundFeedbackEnabled"), true);
    d.setValue(QStringLiteral("soundFeedbackGrammarFixToolEnabled"), false);
    EXPECT_FALSE(Preferences::soundFeedbackEnabledFor(SoundFeedbackTool::grammarFixTool, d));
}

TEST(PreferencesTest, UseWebTemplateEditorIsFalseOnlyForAStoredBooleanFalse) {
    const std::vector<std::pair<QVariant, bool>> table = {
        {QVariant(), true},
        {QVariant(false), false},
        {QVariant(true), true},
        {QVariant(qint64(0)), false},
        {QVariant(QStringLiteral("no")), true},
        {QVariant(QStringLiteral("false")), true},
    };
    for (const auto& [stored, expected] : table) {
        UserDefaults d;
        if (stored.isValid()) {
            d.setValue(QStringLiteral("useWebTemplateEditor"), stored);
        }
        EXPECT_EQ(Preferences::useWebTemplateEditor(d), expected)
            << stored.toString().toStdString();
    }
}

TEST(PreferencesTest, TranslateLanguageLists) {
    UserDefaults d;
    for (const char* code : {"fr", "de", "fr", "es", "ja"}) {
        Preferences::recordRecentTranslateLanguage(QString::fromLatin1(code), d);
    }
    EXPECT_EQ(Preferences::recentTranslateLanguages(d), QStringList({"ja", "es", "fr"}));

    Preferences::togglePinnedTranslateLanguage(QStringLiteral("ja"), d);
    Preferences::togglePinnedTranslateLanguage(QStringLiteral("ko"), d);
    EXPECT_EQ(Preferences::pinnedTranslateLanguages(d), QStringList({"ja", "ko"}));
    Preferences::togglePinnedTranslateLanguage(QStringLiteral("ja"), d);
    EXPECT_EQ(Preferences::pinnedTranslateLanguages(d), QStringList({"ko"}));
    Preferences::togglePinnedTranslateLanguage(QStringLiteral("ja"), d);
    Preferences::togglePinnedTranslateLanguage(QStringLiteral("ja"), d);
    EXPECT_EQ(Preferences::pinnedTranslateLanguages(d), QStringList({"ko"}));
}

TEST(PreferencesTest, ClearPerUserDictationSettingsRestoresDefaults) {
    UserDefaults d;
    d.setValue(QStringLiteral("transcriptionStyledModeEnabled"), false);
    d.setValue(QStringLiteral("transcriptionReplyModeEnabled"), false);
    d.setValue(QStringLiteral("styleEmbeddingResetRanV1"), true);
    d.setValue(QStringLiteral("helperWickEnabled"), false);
    Preferences::clearPerUserDictationSettings(d);
    EXPECT_TRUE(Preferences::transcriptionStyledModeEnabled(d));
    EXPECT_TRUE(Preferences::transcriptionReplyModeEnabled(d));
    EXPECT_FALSE(d.contains(QStringLiteral("styleEmbeddingResetRanV1")));
    EXPECT_FALSE(Preferences::helperWickEnabled(d)) << "other keys stay";
}

TEST(PreferencesTest, SupportedLanguageForLocale) {
    const std::vector<std::pair<QString, QString>> table = {
        {"pt", "pt-BR"}, {"zh", "zh-Hans"}, {"it", "en"}, {"ru", "ru"}, {"", "en"}, {"uk", "uk"},
    };
    for (const auto& [code, id] : table) {
        EXPECT_EQ(PWSupportedLanguage::forLanguageCode(code).id, id) << code.toStdString();
    }
    EXPECT_EQ(PWSupportedLanguage::forLanguageCode("ru").flag, QStringLiteral("\U0001F3F3\uFE0F"));
    EXPECT_EQ(PWSupportedLanguage::all().size(), 10u);

    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(PWSupportedLanguage::systemDefault().id, "pt-BR");
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(PWSupportedLanguage::systemDefault().id, "en");
    QLocale::setDefault(saved);
}
