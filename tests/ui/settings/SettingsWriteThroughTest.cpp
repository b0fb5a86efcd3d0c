// The settings pages' write-through table: what a user's edit writes, reports and logs, what a
// reload does not, and the snippet service hearing of the trigger and the suggestion panel.
#include "ui/settings/SettingsWriteThrough.h"

#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "settings/RecordingAnalytics.h"
#include "settings/SettingsManager.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

using P = SettingsPreference;

class RecordingSnippets final : public SnippetExpansionControl {
public:
    void start() override { calls << QStringLiteral("start"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void updateTriggerPrefix(const QString& prefix) override {
        calls << QStringLiteral("trigger ") + prefix;
    }
    void hideSuggestions() override { calls << QStringLiteral("hide"); }
    QStringList calls;
};

struct Fixture {
    Fixture() : settings(defaults, scheduler) {
        settings.setAnalyticsService(&analytics.service);
        settings.setSnippetService(snippets);
    }
    // "setting_name new_value [previous_value]" of every event so far.
    QStringList events() const {
        QStringList out;
        for (const auto& [name, properties] : analytics.events()) {
            EXPECT_EQ(name, QStringLiteral("Setting Changed"));
            QString line = properties->value("setting_name").toString() + QLatin1Char(' ') +
                           properties->value("new_value").toString();
            if (properties->contains("previous_value")) {
                line += QStringLiteral(" [") + properties->value("previous_value").toString() +
                        QLatin1Char(']');
            }
            out << line;
        }
        return out;
    }

    VirtualScheduler scheduler;
    UserDefaults defaults;
    SettingsManager settings;
    RecordingAnalytics analytics;
    std::shared_ptr<RecordingSnippets> snippets = std::make_shared<RecordingSnippets>();
};

// One user edit of every control, from a fresh store: the value picked, what lands under the
// key, the event and the log line.
struct Edit {
    P preference;
    QVariant picked;
    QVariant stored;
    QString event;
    QString log;
};

const std::vector<Edit>& edits() {
    static const std::vector<Edit> table = {
        {P::quickPasteBehavior, "copy_only", "copy_only", "quick_paste_behavior copy_only",
         "Quick Paste behavior changed {mode=copy_only}"},
        {P::helperWickSound, false, false, "helperwick_sound_enabled false",
         "HelperWick sound toggled {enabled=false}"},
        {P::snippetShowSuggestionPanel, false, false, "snippet_show_suggestion_panel false",
         "Snippet suggestion panel toggled {show=false}"},
        {P::snippetExpansionMode, "copy_only", "copy_only", "snippet_expansion_mode copy_only",
         "Snippet expansion mode changed {mode=copy_only}"},
        {P::snippetTriggerPrefix, QStringLiteral("\u2014"), QStringLiteral("\u2014"),
         QStringLiteral("snippet_trigger_prefix \u2014 [;]"),
         QStringLiteral("Snippet trigger prefix changed {prefix=\u2014}")},
        {P::snippetTriggerMode, "smart", "smart", "snippet_trigger_mode smart",
         "Snippet trigger mode changed {mode=smart}"},
        {P::snippetSound, false, false, "snippet_sound_enabled false",
         "Snippet sound toggled {enabled=false}"},
        {P::dictationPasteMode, "clipboardOnly", "clipboardOnly",
         "dictation_paste_mode clipboardOnly", "Dictation paste mode changed {mode=clipboardOnly}"},
        {P::dictationSound, false, false, "dictation_sound_enabled false",
         "Voice dictation sound toggled {enabled=false}"},
        {P::styledMode, false, false, "transcription_styled_mode_enabled false",
         "Styled mode toggled {enabled=false}"},
        {P::replyMode, false, false, "transcription_reply_mode_enabled false",
         "Reply mode toggled {enabled=false}"},
        {P::dictationGlobeSubstituteKey, "Alt_R", "Alt_R", "dictation_globe_substitute_key Alt_R",
         "Globe key stand-in changed {key=Alt_R}"},
        {P::translationPasteBehavior, "copy_only", "copy_only",
         "translation_paste_behavior copy_only",
         "Translation paste behavior changed {mode=copy_only}"},
        {P::translateToolSound, false, false, "translate_tool_sound_enabled false",
         "Translate tool sound toggled {enabled=false}"},
        {P::urlLocalizationEnabled, true, true, "url_localization_enabled true",
         "URL localization toggled {enabled=true}"},
        {P::grammarFixPasteBehavior, "copy_only", "copy_only",
         "grammar_fix_paste_behavior copy_only",
         "Grammar fix paste behavior changed {mode=copy_only}"},
        {P::grammarFixSound, false, false, "grammar_fix_sound_enabled false",
         "Grammar fix sound toggled {enabled=false}"},
        {P::draftReplySecondCopy, true, "customerPlusSecond",
         "draft_reply_second_language_enabled true",
         "Reply to This second-language copy toggled {enabled=true}"},
        {P::draftReplySecondLanguage, "pt-BR", "pt-BR", "draft_reply_second_language pt-BR",
         "Reply to This second language changed {language=pt-BR}"},
        {P::translateHeaderEnabled, true, true, "translate_header_enabled true",
         "Translate header toggled {enabled=true}"},
        {P::translateHeaderTemplate, " [{target_language}] ", " [{target_language}] ", "", ""},
    };
    return table;
}

TEST(SettingsWriteThroughTest, EveryControlWritesReportsAndLogsTheUsersEdit) {
    ASSERT_EQ(edits().size(), SettingsWriteThrough::table().size()) << "a control is untested";
    for (const Edit& edit : edits()) {
        const WriteThroughRow& row = SettingsWriteThrough::row(edit.preference);
        SCOPED_TRACE(row.property.toStdString());
        Fixture f;
        LogCapture log;
        SettingsWriteThrough prefs(f.defaults, &f.settings);
        QSignalSpy changed(&prefs, &SettingsWriteThrough::valueChanged);
        ASSERT_NE(prefs.value(edit.preference), edit.picked) << "the edit must change the value";

        prefs.commit(edit.preference, edit.picked);
        EXPECT_EQ(prefs.value(edit.preference), edit.picked);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(f.defaults.value(row.key), std::optional<QVariant>(edit.stored));
        EXPECT_EQ(f.events(), edit.event.isEmpty() ? QStringList() : QStringList{edit.event});
        if (!edit.log.isEmpty()) {
            EXPECT_TRUE(log.lines("settings").contains(edit.log))
                << log.lines().join('\n').toStdString();
        }

        // The same pick again: nobody is notified, yet the key is written, reported and logged.
        f.defaults.remove(row.key);
        f.analytics.clear();
        prefs.commit(edit.preference, edit.picked);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(f.defaults.value(row.key), std::optional<QVariant>(edit.stored));
        EXPECT_EQ(f.events().size(), edit.event.isEmpty() ? 0 : 1);
        if (!edit.log.isEmpty()) {
            EXPECT_EQ(log.count(edit.log), 2);
        }
    }
}

TEST(SettingsWriteThroughTest, WithoutAnalyticsTheEditIsStillWrittenAndLogged) {
    Fixture f;
    f.settings.setAnalyticsService(nullptr);
    LogCapture log;
    SettingsWriteThrough prefs(f.defaults, &f.settings);
    prefs.commit(P::snippetExpansionMode, QStringLiteral("copy_only"));
    EXPECT_EQ(f.defaults.stringValue("snippetExpansionMode"), QStringLiteral("copy_only"));
    EXPECT_TRUE(log.contains("Snippet expansion mode changed"));
    EXPECT_TRUE(f.events().isEmpty());
}

TEST(SettingsWriteThroughTest, AReloadShowsStoredValuesAndCommitsNothing) {
    Fixture f;
    SettingsWriteThrough prefs(f.defaults, &f.settings);
    LogCapture log;
    // Another writer (the helper panel, the dictation panel) changes values meanwhile.
    f.defaults.setValue("soundFeedbackHelperWickEnabled", false);
    f.defaults.setValue("snippetTriggerPrefix", QStringLiteral("="));
    f.defaults.setValue("urlLocalizationEnabled", true);
    const QStringList keysBefore = f.defaults.keys();
    QSignalSpy changed(&prefs, &SettingsWriteThrough::valueChanged);

    prefs.reload(SettingsPreferenceGroup::general);
    EXPECT_FALSE(prefs.isOn(P::helperWickSound));
    EXPECT_EQ(prefs.text(P::snippetTriggerPrefix), QStringLiteral("="));
    EXPECT_FALSE(prefs.isOn(P::urlLocalizationEnabled)) << "a tools value waits for its tab";
    EXPECT_EQ(changed.count(), 2);
    prefs.reload(SettingsPreferenceGroup::tools);
    EXPECT_TRUE(prefs.isOn(P::urlLocalizationEnabled));
    EXPECT_EQ(changed.count(), 3);
    prefs.reloadAll();
    EXPECT_EQ(changed.count(), 3) << "an unchanged value notifies nobody";

    EXPECT_EQ(f.defaults.keys(), keysBefore) << "a reload writes nothing";
    EXPECT_TRUE(f.events().isEmpty());
    EXPECT_TRUE(log.lines("settings").isEmpty());
    EXPECT_TRUE(f.snippets->calls.isEmpty()) << "the service already reads the stored value";
}

TEST(SettingsWriteThroughTest, TheSnippetServiceHearsTheTriggerAndTheHiddenPanel) {
    Fixture f;
    f.defaults.setValue("snippetTriggerPrefix", QStringLiteral("§")); // not a trigger
    SettingsWriteThrough prefs(f.defaults, &f.settings);
    EXPECT_EQ(prefs.text(P::snippetTriggerPrefix), QStringLiteral(";"));

    prefs.commit(P::snippetTriggerPrefix, QStringLiteral("/"));
    prefs.commit(P::snippetShowSuggestionPanel, false);
    prefs.commit(P::snippetShowSuggestionPanel, true);
    prefs.commit(P::snippetTriggerPrefix, QStringLiteral("/"));
    EXPECT_EQ(f.snippets->calls, (QStringList{"trigger /", "hide", "trigger /"}));
    // The previous value is the character shown, not the unreadable stored text.
    EXPECT_EQ(f.events().first(), QStringLiteral("snippet_trigger_prefix / [;]"));
    EXPECT_EQ(f.events().last(), QStringLiteral("snippet_trigger_prefix / [/]"));
}

TEST(SettingsWriteThroughTest, ASoundSwitchFollowsTheGlobalOneUntilItIsFlipped) {
    Fixture f;
    f.defaults.setValue("soundFeedbackEnabled", false);
    SettingsWriteThrough prefs(f.defaults, &f.settings);
    EXPECT_FALSE(prefs.isOn(P::snippetSound));
    prefs.commit(P::snippetSound, true);
    EXPECT_EQ(f.defaults.boolValue("soundFeedbackSnippetEnabled"), true);
    EXPECT_EQ(f.defaults.boolValue("soundFeedbackEnabled"), false) << "the global switch stays";
}

} // namespace
