// The General and Tools pages' rows: which show for which values, and a tab coming on screen
// showing values stored elsewhere without reporting them as changed.
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/PermissionManager.h"
#include "kit/PWDropdownPicker.h"
#include "kit/PWToggle.h"
#include "settings/RecordingAnalytics.h"
#include "settings/SettingsManager.h"
#include "ui/settings/GeneralTabPage.h"
#include "ui/settings/PermissionStatusView.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsPageParts.h"
#include "ui/settings/SettingsWriteThrough.h"
#include "ui/settings/ToolsTabPage.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// The titles of the rows `page` shows now, in order.
QStringList shownRows(QWidget* page) {
    QStringList titles;
    for (SettingsRow* row : page->findChildren<SettingsRow*>()) {
        if (row->isVisibleTo(page->window()))
            titles << row->accessibleText();
    }
    return titles;
}

struct Pages {
    Pages() : settings(defaults, scheduler), preferences(defaults, &settings) {
        settings.setAnalyticsService(&analytics.service);
        general = new GeneralTabPage({&viewModel, &preferences, &settings, {}, nullptr}, &host);
        tools = new ToolsTabPage({&viewModel, &preferences, nullptr, {}}, &host);
        host.resize(900, 700);
        host.show();
    }
    VirtualScheduler scheduler;
    UserDefaults defaults;
    SettingsManager settings;
    RecordingAnalytics analytics;
    SettingsWriteThrough preferences;
    SettingsViewModel viewModel{nullptr};
    QWidget host;
    GeneralTabPage* general;
    ToolsTabPage* tools;
};

// Each route opens its own page, named after the route and built once; going back shows the
// card list again.
TEST(SettingsTabPagesTest, EachRouteOpensOneNamedPageBuiltOnce) {
    Pages p;
    QWidget* generalCards = p.general->currentPage();
    QWidget* toolsCards = p.tools->currentPage();
    EXPECT_EQ(generalCards->findChildren<PWSettingsSectionCard*>().size(), 5);
    EXPECT_EQ(toolsCards->findChildren<PWSettingsSectionCard*>().size(), 4);
    const std::pair<GeneralRoute, const char*> general[] = {
        {GeneralRoute::templates, "settings_general_page_templates"},
        {GeneralRoute::snippetExpansion, "settings_general_page_snippet_expansion"},
        {GeneralRoute::helperWick, "settings_general_page_helper_wick"},
        {GeneralRoute::voiceDictation, "settings_general_page_voice_dictation"},
        {GeneralRoute::data, "settings_general_page_data"},
    };
    for (const auto& [route, name] : general) {
        p.viewModel.navigateGeneral(route);
        QWidget* page = p.general->currentPage();
        EXPECT_EQ(page->objectName(), QString::fromUtf8(name));
        EXPECT_EQ(p.general->pageFor(route), page);
        p.viewModel.goBack(SettingsTab::general);
        EXPECT_EQ(p.general->currentPage(), generalCards);
        p.viewModel.navigateGeneral(route);
        EXPECT_EQ(p.general->currentPage(), page) << name << " is built once";
        p.viewModel.goBack(SettingsTab::general);
    }
    const std::pair<ToolsRoute, const char*> tools[] = {
        {ToolsRoute::translate, "settings_tools_page_translate"},
        {ToolsRoute::fixGrammar, "settings_tools_page_fix_grammar"},
        {ToolsRoute::draftReply, "settings_tools_page_draft_reply"},
        {ToolsRoute::saveAsTextTemplate, "settings_tools_page_save_as_text_template"},
    };
    for (const auto& [route, name] : tools) {
        p.viewModel.navigateTools(route);
        QWidget* page = p.tools->currentPage();
        EXPECT_EQ(page->objectName(), QString::fromUtf8(name));
        p.viewModel.goBack(SettingsTab::tools);
        EXPECT_EQ(p.tools->currentPage(), toolsCards);
        EXPECT_EQ(p.tools->pageFor(route), page) << name << " is built once";
    }
}

TEST(SettingsTabPagesTest, RowsFollowTheSwitchesTheyHangFrom) {
    Pages p;
    p.viewModel.navigateGeneral(GeneralRoute::snippetExpansion);
    QWidget* snippet = p.general->currentPage();
    EXPECT_EQ(shownRows(snippet).size(), 6);
    p.settings.setSnippetExpansionEnabled(false);
    EXPECT_EQ(shownRows(snippet), QStringList{"Snippet Expansion"});
    p.settings.setSnippetExpansionEnabled(true);
    EXPECT_EQ(shownRows(snippet).size(), 6) << "the rows come back unchanged";

    p.viewModel.goBack(SettingsTab::general);
    p.viewModel.navigateGeneral(GeneralRoute::voiceDictation);
    QWidget* voice = p.general->currentPage();
    EXPECT_EQ(shownRows(voice), QStringList{"Tap to dictate"});
    p.settings.setKeyDictationEnabled(true);
    EXPECT_TRUE(shownRows(voice).contains("Globe key stand-in")) << "Globe (FN) by default";
    p.settings.setDictationActivationKey(PWDictationActivationKey::capsLock);
    EXPECT_FALSE(shownRows(voice).contains("Globe key stand-in"));
    EXPECT_EQ(shownRows(voice).size(), 6);

    p.viewModel.navigateTools(ToolsRoute::draftReply);
    QWidget* reply = p.tools->currentPage();
    EXPECT_EQ(shownRows(reply), QStringList{"Add a second-language copy"});
    reply->findChild<PWToggle*>()->activate();
    EXPECT_EQ(shownRows(reply), (QStringList{"Add a second-language copy", "Second language"}));
    EXPECT_EQ(p.defaults.stringValue("draftReplyLanguageMode"),
              QStringLiteral("customerPlusSecond"));
}

TEST(SettingsTabPagesTest, ATabComingOnScreenShowsStoredValuesWithoutReportingThem) {
    Pages p;
    p.viewModel.navigateGeneral(GeneralRoute::helperWick);
    p.analytics.clear();
    // Changed elsewhere meanwhile (the helper panel writes its own sound switch).
    p.defaults.setValue("soundFeedbackHelperWickEnabled", false);
    p.general->hide();
    p.general->show();
    EXPECT_FALSE(p.preferences.isOn(SettingsPreference::helperWickSound));
    const auto toggles = p.general->currentPage()->findChildren<PWToggle*>();
    ASSERT_EQ(toggles.size(), 2);
    EXPECT_FALSE(toggles[1]->isOn());
    EXPECT_TRUE(p.analytics.events().empty()) << "nobody changed it here";

    // The user's flip is reported.
    toggles[1]->activate();
    EXPECT_TRUE(p.preferences.isOn(SettingsPreference::helperWickSound));
    ASSERT_EQ(p.analytics.events().size(), 1u);
}

} // namespace

namespace {

TEST(SettingsTabPagesTest, WithoutAccessTheSnippetControlsAreDisabledUnderTheNotice) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    SettingsManager settings(defaults, scheduler);
    SettingsWriteThrough preferences(defaults, &settings);
    SettingsViewModel viewModel(nullptr);
    bool trusted = false;
    PermissionManager permissions([&] { return trusted; }, scheduler);
    permissions.refresh();
    QWidget host;
    auto* general =
        new GeneralTabPage({&viewModel, &preferences, &settings, {}, nullptr, &permissions}, &host);
    host.show();
    viewModel.navigateGeneral(GeneralRoute::snippetExpansion);
    QWidget* page = general->currentPage();
    auto* notice = page->findChild<PermissionStatusView*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(&host));
    const auto toggles = page->findChildren<PWToggle*>();
    ASSERT_EQ(toggles.size(), 3);
    EXPECT_TRUE(toggles[0]->isEnabled()) << "the master switch";
    EXPECT_FALSE(toggles[1]->isEnabled()) << "the suggestion panel";
    EXPECT_TRUE(toggles[2]->isEnabled()) << "the sound";

    // The dictation page: the notice under the switch, and the result behaviour locked.
    viewModel.goBack(SettingsTab::general);
    viewModel.navigateGeneral(GeneralRoute::voiceDictation);
    settings.setKeyDictationEnabled(true);
    QWidget* voice = general->currentPage();
    auto* voiceNotice = voice->findChild<PermissionStatusView*>();
    ASSERT_NE(voiceNotice, nullptr);
    EXPECT_TRUE(voiceNotice->isVisibleTo(&host));
    const auto pickers = voice->findChildren<PWDropdownPicker*>();
    ASSERT_EQ(pickers.size(), 3) << "activation key, stand-in, result behaviour";
    EXPECT_TRUE(pickers[0]->isEnabled());
    EXPECT_FALSE(pickers[2]->isEnabled());

    trusted = true;
    permissions.refresh();
    EXPECT_FALSE(notice->isVisibleTo(&host));
    EXPECT_TRUE(toggles[1]->isEnabled());
    EXPECT_FALSE(voiceNotice->isVisibleTo(&host));
    EXPECT_TRUE(pickers[2]->isEnabled());
}

} // namespace

// Screen readers tell the switches apart: each one is named after the row it sits in.
TEST(SettingsTabPagesTest, EverySwitchIsNamedAfterItsRow) {
    Pages p;
    const QList<std::pair<GeneralRoute, QString>> pages{
        {GeneralRoute::snippetExpansion, "Snippet Expansion"},
        {GeneralRoute::voiceDictation, "Tap to dictate"}};
    for (const auto& [route, firstSwitch] : pages) {
        p.viewModel.navigateGeneral(route);
        QWidget* page = p.general->currentPage();
        const auto toggles = page->findChildren<PWToggle*>();
        ASSERT_FALSE(toggles.isEmpty());
        EXPECT_EQ(toggles.first()->accessibleName(), firstSwitch);
        for (PWToggle* toggle : toggles) {
            auto* row = qobject_cast<SettingsRow*>(toggle->parentWidget());
            ASSERT_TRUE(row);
            EXPECT_EQ(toggle->accessibleName(), row->accessibleText());
        }
        p.viewModel.goBack(SettingsTab::general);
    }
}
