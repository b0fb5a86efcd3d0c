#include "HelperTestSupport.h"

#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "settings/Preferences.h"

using namespace penwick;
using namespace penwick::test;
using Section = HelperWickSection;
using Tool = HelperWickToolType;
using namespace std::chrono_literals;

namespace {

// Personal workspace: Sales (Quote pinned, Pricing), Support (Refund, Shipping, Say hello);
// organization workspace: Acme Ops (Acme runbook, Acme pinned).
class HelperWickViewModelTest : public HelperTest {
protected:
    HelperWickViewModelTest() {
        sales = collection("Sales", 0);
        support = collection("Support", 1);
        acme = collection("Acme Ops", 0, kAcme);
        add(sales, "Quote", {.usageCount = 3, .usedAtMinute = 5, .pinned = true});
        add(sales, "Pricing", {.usageCount = 4, .body = "Our hello world pricing"});
        add(support, "Refund", {.usageCount = 5, .usedAtMinute = 10});
        add(support, "Shipping", {.usageCount = 9, .usedAtMinute = 30});
        add(support, "Say hello", {.usageCount = 1, .body = "Greetings"});
        add(acme, "Acme runbook", {.usageCount = 2, .usedAtMinute = 40});
        add(acme, "Acme pinned", {.pinned = true});
    }

    // Saved and announced, as every writer of templates does.
    void announce() { notifications.post(QString::fromLatin1(TemplateStore::kTemplateDidChange)); }
    void unpinAll() {
        for (const auto& item : context().fetch<Template>()) {
            item->setIsPinned(false);
        }
        context().save();
        announce();
    }
    void forgetUses() {
        for (const auto& item : context().fetch<Template>()) {
            item->setLastUsed(std::nullopt);
        }
        context().save();
        announce();
    }

    std::shared_ptr<TemplateCategory> sales, support, acme;
};

TEST_F(HelperWickViewModelTest, EachWorkspaceListsOnlyItsOwnTemplatesAndCollections) {
    auto personal = makeViewModel();
    EXPECT_EQ(titles(personal->allTemplates()),
              (QStringList{"Shipping", "Refund", "Pricing", "Quote", "Say hello"}));
    EXPECT_EQ(names(personal->categories()), (QStringList{"Sales", "Support"}));
    EXPECT_EQ(titles(personal->recentTemplates()), (QStringList{"Shipping", "Refund", "Quote"}));
    EXPECT_EQ(titles(personal->pinnedTemplates()), QStringList{"Quote"});
    EXPECT_EQ(titles(personal->searchResults()),
              (QStringList{"Shipping", "Refund", "Pricing", "Say hello"}));

    auto organization = makeViewModel(kAcme);
    EXPECT_EQ(titles(organization->allTemplates()), (QStringList{"Acme runbook", "Acme pinned"}));
    EXPECT_EQ(names(organization->categories()), QStringList{"Acme Ops"});
    EXPECT_TRUE(log.contains("Fetched templates for HelperWick {categories=1, count=2, "
                             "orgId=org-acme}"));
}

TEST_F(HelperWickViewModelTest, RecentTemplatesAreTheFiveLatestAndTiesKeepTheMostUsedFirst) {
    auto extra = collection("Extra", 2);
    add(extra, "Tie less used", {.usageCount = 2, .usedAtMinute = 50});
    add(extra, "Tie more used", {.usageCount = 7, .usedAtMinute = 50});
    add(extra, "Latest", {.usageCount = 0, .usedAtMinute = 60});
    auto model = makeViewModel();
    EXPECT_EQ(titles(model->recentTemplates()),
              (QStringList{"Latest", "Tie more used", "Tie less used", "Shipping", "Refund"}));
}

TEST_F(HelperWickViewModelTest, AStoreThatCannotBeReadLeavesEmptyListsButTheRecentRow) {
    auto model = makeViewModel();
    container->database().exec(QStringLiteral("ALTER TABLE \"Template\" RENAME TO \"Gone\""));
    announce();
    model->reset();
    EXPECT_TRUE(model->allTemplates().empty());
    EXPECT_TRUE(model->categories().empty());
    EXPECT_EQ(titles(model->recentTemplates()), (QStringList{"Shipping", "Refund", "Quote"}));
    EXPECT_EQ(model->selectedIndex(), 0);
    EXPECT_TRUE(log.contains("Failed to fetch templates for HelperWick {error="));
}

TEST_F(HelperWickViewModelTest, AnOpeningFetchesTheLibraryOnlyAfterItChanged) {
    auto model = makeViewModel();
    const auto fetches = [&] {
        return log.lines().filter("Fetched templates for HelperWick").size();
    };
    model->reset();
    model->reset();
    EXPECT_EQ(fetches(), 1) << "the first opening uses what the view model fetched when made";

    // A burst of saves is fetched once, after it, off the key's path.
    add(support, "Late", {.usageCount = 50});
    announce();
    scheduler.advance(100ms);
    announce();
    EXPECT_TRUE(model->isLibraryStale());
    scheduler.advance(HelperWickViewModel::kLibraryRefreshDelay);
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(titles(model->allTemplates()).value(0), "Late");
    model->reset();
    EXPECT_EQ(fetches(), 2);

    // A key pressed before the pause is over still sees the change.
    add(support, "Later", {.usageCount = 60});
    announce();
    model->reset();
    EXPECT_EQ(titles(model->allTemplates()).value(0), "Later");
    EXPECT_EQ(fetches(), 3);
    scheduler.advance(1s);
    EXPECT_EQ(fetches(), 3) << "the pending refresh was dropped";

    // A template deleted without a word from its writer disappears all the same.
    const auto doomed = model->allTemplates().front();
    context().remove(doomed);
    context().save();
    model->reset();
    EXPECT_FALSE(titles(model->allTemplates()).contains("Later"));

    // The template store's own changes count as announcements.
    auto library =
        std::make_shared<TemplateStore>(context(), std::nullopt, defaults, notifications);
    model->setTemplateStore(library);
    const int before = int(fetches());
    library->recordTemplateUse(model->allTemplates().back(), QStringLiteral("helper"));
    EXPECT_TRUE(model->isLibraryStale());
    scheduler.advance(1s);
    EXPECT_EQ(fetches(), before + 1);
}

TEST_F(HelperWickViewModelTest, AnOpeningOnTheKeyFindsUnannouncedChangesOnceThePanelShows) {
    auto model = makeViewModel();
    const auto fetches = [&] {
        return log.lines().filter("Fetched templates for HelperWick").size();
    };
    model->reset();
    ASSERT_EQ(model->activeSection(), Section::pinned);
    model->resetForOpening();
    model->checkLibrary();
    EXPECT_EQ(fetches(), 1) << "nothing changed: nothing fetched";

    // Unpinned by a writer that says nothing: the sections are those of a fresh opening.
    for (const auto& item : context().fetch<Template>())
        item->setIsPinned(false);
    context().save();
    model->resetForOpening();
    model->checkLibrary();
    EXPECT_FALSE(model->hasPinnedTemplates());
    EXPECT_TRUE(model->pinnedTemplates().empty());
    EXPECT_EQ(model->activeSection(), Section::recents);

    const auto doomed = model->recentTemplates().front();
    context().remove(doomed);
    context().save();
    model->resetForOpening();
    model->checkLibrary();
    EXPECT_FALSE(titles(model->allTemplates()).contains(doomed->title()));
    EXPECT_FALSE(titles(model->recentTemplates()).contains(doomed->title()));

    // An edit in place, unannounced, is searched as it is now.
    const auto edited = model->allTemplates().front();
    EXPECT_TRUE(model->pinnedTemplates().empty());
    model->setSearchText(QStringLiteral("zebra"));
    EXPECT_TRUE(model->searchResults().empty());
    edited->setTitle(QStringLiteral("Zebra crossing"));
    model->resetForOpening();
    model->checkLibrary();
    model->setSearchText(QStringLiteral("zebra"));
    EXPECT_EQ(titles(model->visibleRecentTemplates()) + titles(model->searchResults()),
              QStringList{"Zebra crossing"});
}

TEST_F(HelperWickViewModelTest, TheDefaultSectionIsPinnedThenRecentsThenCollections) {
    auto model = makeViewModel();
    model->reset();
    EXPECT_EQ(model->activeSection(), Section::pinned);

    unpinAll();
    model->reset();
    EXPECT_EQ(model->activeSection(), Section::recents);

    forgetUses();
    model->reset();
    EXPECT_EQ(model->activeSection(), Section::categories);
    EXPECT_EQ(model->showCount(), 3);
}

TEST_F(HelperWickViewModelTest, ACaptureSwitchesToTheToolsAndBack) {
    auto model = makeViewModel();
    model->reset();
    model->setCaptured(QStringLiteral("Hello"), std::nullopt, std::nullopt);
    EXPECT_EQ(model->activeSection(), Section::tools);
    EXPECT_EQ(model->selectedToolFlatIndex(), -1);
    EXPECT_EQ(model->selectedIndex(), 0);

    model->moveToolSelectionRight();
    model->setCaptured(QStringLiteral("Other text"), QByteArray("{\\rtf1}"), std::nullopt);
    EXPECT_EQ(model->activeSection(), Section::tools);
    EXPECT_EQ(model->selectedToolFlatIndex(), 0) << "a second capture keeps the selection";

    model->setCaptured(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(model->activeSection(), Section::pinned);
    EXPECT_EQ(model->selectedToolFlatIndex(), -1);
    EXPECT_FALSE(log.contains("Hello"));
    EXPECT_TRUE(log.contains("Captured text set {hasHTML=false, hasRichBody=true, length=10, "
                             "showsTools=true}"));
}

TEST_F(HelperWickViewModelTest, SectionMovesKeepTheIndexWhereTheNewSectionAllows) {
    struct Case {
        const char* name;
        bool pinned;
        Section from;
        int index;
        void (HelperWickViewModel::*move)();
        Section to;
        int toIndex;
    };
    const Case cases[] = {
        {"up from collections to pinned", true, Section::categories, 1,
         &HelperWickViewModel::moveSectionUp, Section::pinned, 0},
        {"up from collections to recents", false, Section::categories, 1,
         &HelperWickViewModel::moveSectionUp, Section::recents, 1},
        {"up from the top row stays", true, Section::pinned, 0, &HelperWickViewModel::moveSectionUp,
         Section::pinned, 0},
        {"down from recents to collections", false, Section::recents, 2,
         &HelperWickViewModel::moveSectionDown, Section::categories, 1},
        {"down from collections stays", true, Section::categories, 1,
         &HelperWickViewModel::moveSectionDown, Section::categories, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& item : context().fetch<Template>()) {
            if (item->title() == "Quote") {
                item->setIsPinned(c.pinned);
            }
        }
        context().save();
        auto model = makeViewModel();
        model->reset();
        model->hover(c.from, c.index);
        (model.get()->*c.move)();
        EXPECT_EQ(model->activeSection(), c.to);
        EXPECT_EQ(model->selectedIndex(), c.toIndex);
    }
}

TEST_F(HelperWickViewModelTest, DownFromTheTopRowGoesToTheSearchResultsOrTheOpenCollection) {
    auto model = makeViewModel();
    model->reset();
    model->openCategory(support);
    model->moveSectionUp();
    EXPECT_EQ(model->activeSection(), Section::pinned);
    model->moveSectionDown();
    EXPECT_EQ(model->activeSection(), Section::categoryDetail);
    EXPECT_EQ(model->selectedIndex(), 0);

    model->setSearchText(QStringLiteral("u"));
    EXPECT_EQ(model->activeSection(), Section::pinned) << "the top row has results";
    EXPECT_EQ(model->openCategory(), nullptr);
    model->moveSectionDown();
    EXPECT_EQ(model->activeSection(), Section::searchResults);

    // Up from the results with neither pinned nor recent templates changes nothing.
    unpinAll();
    forgetUses();
    auto bare = makeViewModel();
    bare->setSearchText(QStringLiteral("s"));
    EXPECT_EQ(bare->activeSection(), Section::searchResults);
    log.clear();
    bare->moveSectionUp();
    EXPECT_EQ(bare->activeSection(), Section::searchResults);
    EXPECT_FALSE(log.contains("Section changed"));
}

TEST_F(HelperWickViewModelTest, MovesInsideASectionStopAtItsEndsAndStillLog) {
    auto extra = collection("Extra", 2);
    auto model = makeViewModel();
    model->reset();
    model->hover(Section::categories, 2);
    model->moveSelectionRight();
    EXPECT_EQ(model->selectedIndex(), 2);
    EXPECT_TRUE(log.contains("Selection moved right {index=2, section=categories, total=3}"));
    model->hover(Section::categories, 0);
    model->moveSelectionLeft();
    EXPECT_EQ(model->selectedIndex(), 0);
    EXPECT_TRUE(log.contains("Selection moved left {index=0, section=categories, total=3}"));
    EXPECT_EQ(model->selectedCategory(), sales);
}

TEST_F(HelperWickViewModelTest, TheToolGridMovesByRowsOfThree) {
    struct Case {
        int from;
        void (HelperWickViewModel::*move)();
        int to;
    };
    using VM = HelperWickViewModel;
    // Four tools: translate, fix grammar, Reply to This / save as template.
    const Case cases[] = {
        {1, &VM::moveToolSelectionDown, 3},  {3, &VM::moveToolSelectionDown, 3},
        {0, &VM::moveToolSelectionDown, 3},  {2, &VM::moveToolSelectionRight, 2},
        {3, &VM::moveToolSelectionRight, 3}, {3, &VM::moveToolSelectionUp, 0},
        {1, &VM::moveToolSelectionLeft, 0},  {3, &VM::moveToolSelectionLeft, 3},
        {-1, &VM::moveToolSelectionUp, 0},   {-1, &VM::moveToolSelectionDown, 0},
        {-1, &VM::moveToolSelectionLeft, 0}, {-1, &VM::moveToolSelectionRight, 0},
    };
    auto model = makeViewModel();
    model->setCaptured(QStringLiteral("text"), std::nullopt, std::nullopt);
    ASSERT_EQ(model->availableTools(), (QList<Tool>{Tool::translate, Tool::fixGrammar,
                                                    Tool::draftReply, Tool::saveAsTemplate}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        model->clearToolSelection();
        if (c.from >= 0) {
            model->hoverTool(model->availableTools().at(c.from));
            EXPECT_TRUE(model->isMouseNavigating());
        }
        (model.get()->*c.move)();
        EXPECT_EQ(model->selectedToolFlatIndex(), c.to);
        EXPECT_FALSE(model->isMouseNavigating());
    }
    model->hoverTool(Tool::saveAsTemplate);
    EXPECT_EQ(model->selectedTool(), Tool::saveAsTemplate);
    EXPECT_TRUE(model->isToolSelectionInFirstColumn());
}

TEST_F(HelperWickViewModelTest, HoversAreIgnoredWhileAScreenReaderRuns) {
    auto model = makeViewModel();
    model->reset();
    screenReaderRunning = true;
    model->hover(Section::categories, 1);
    EXPECT_EQ(model->activeSection(), Section::pinned);
    EXPECT_FALSE(model->isMouseNavigating());
    screenReaderRunning = false;
    model->hover(Section::categories, -1);
    EXPECT_EQ(model->activeSection(), Section::pinned);
    model->hover(Section::categories, 1);
    EXPECT_EQ(model->activeSection(), Section::categories);
    EXPECT_TRUE(model->isMouseNavigating());
}

TEST_F(HelperWickViewModelTest, OpeningAndClosingACollection) {
    auto empty = collection("Empty", 3);
    auto model = makeViewModel();
    model->reset();

    model->openCategory(support);
    EXPECT_EQ(model->activeSection(), Section::categoryDetail);
    EXPECT_EQ(model->selectedIndex(), 1);
    EXPECT_EQ(model->selectedTemplate()->title(), "Refund");
    EXPECT_EQ(model->itemCountInActiveSection(), 4);
    const QVariantMap opened = lastEvent("HelperWick Category Opened");
    EXPECT_EQ(opened.value("template_count").toInt(), 3);
    EXPECT_EQ(opened.value("source").toString(), "grid");
    EXPECT_EQ(opened.value("category_id").toString().size(), 64);
    EXPECT_FALSE(log.contains("Support")) << "collection names stay out of the log";

    model->closeCategory();
    EXPECT_EQ(model->activeSection(), Section::categories);
    EXPECT_EQ(model->selectedIndex(), 1);

    model->openCategory(empty);
    EXPECT_EQ(model->selectedIndex(), 0);
    EXPECT_EQ(model->selectedTemplate(), nullptr);
    // Closing a collection that the last fetch no longer lists selects the first one.
    context().remove(empty);
    context().save();
    model->fetchTemplates();
    model->closeCategory();
    EXPECT_EQ(model->selectedIndex(), 0);
}

TEST_F(HelperWickViewModelTest, TheScopeDecidesWhichFieldsTheSearchReads) {
    struct Case {
        HelperWickSearchScope scope;
        QString text;
        QStringList pinned;
        QStringList results;
    };
    const Case cases[] = {
        {HelperWickSearchScope::name, "Hello", {}, {"Say hello"}},
        {HelperWickSearchScope::content, "Hello", {}, {"Pricing"}},
        {HelperWickSearchScope::all, "Hello", {}, {"Pricing", "Say hello"}},
        {HelperWickSearchScope::name, "quo", {"Quote"}, {}},
        {HelperWickSearchScope::name, " hello", {}, {"Say hello"}},
        {HelperWickSearchScope::name, "zzz", {}, {}},
    };
    auto model = makeViewModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        model->setSearchScope(c.scope);
        model->setSearchText(c.text);
        EXPECT_EQ(titles(model->pinnedTemplates()), c.pinned);
        EXPECT_EQ(titles(model->searchResults()), c.results);
        EXPECT_EQ(model->hasNoSearchResults(), c.pinned.isEmpty() && c.results.isEmpty());
    }
    EXPECT_FALSE(log.contains("zzz")) << "the query stays out of the log";
}

// What the search shows is what Return takes: the Recents row holds only the recent templates
// that match, a template shows once, and the selection starts on the first one shown.
TEST_F(HelperWickViewModelTest, TheSearchShowsEachMatchOnceAndReturnTakesTheFirst) {
    unpinAll();
    auto model = makeViewModel();
    model->reset();
    model->hover(Section::categories, 1);
    struct Case {
        QString text;
        QStringList recents;
        QStringList results;
        Section section;
        QString chosen;
    };
    const Case cases[] = {
        // Not a recent one: the recent templates do not stand in front of it.
        {"pri", {}, {"Pricing"}, Section::searchResults, "Pricing"},
        {"ship", {"Shipping"}, {}, Section::recents, "Shipping"},
        {"u", {"Refund", "Quote"}, {}, Section::recents, "Refund"},
        {"e", {"Refund", "Quote"}, {"Say hello"}, Section::recents, "Refund"},
        {"zzz", {}, {}, Section::searchResults, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        model->setSearchText(c.text);
        EXPECT_EQ(titles(model->visibleRecentTemplates()), c.recents);
        EXPECT_EQ(titles(model->searchResults()), c.results);
        EXPECT_EQ(model->activeSection(), c.section);
        const auto chosen = model->selectedTemplate();
        EXPECT_EQ(chosen ? chosen->title() : QString(), c.chosen);
    }
    EXPECT_TRUE(model->hasNoSearchResults());
    model->setSearchText(QString());
    EXPECT_EQ(titles(model->visibleRecentTemplates()),
              (QStringList{"Shipping", "Refund", "Quote"}));
    EXPECT_EQ(model->activeSection(), Section::recents);
}

TEST_F(HelperWickViewModelTest, ToolsAreFoundByTheirKeywords) {
    struct Case {
        QString query;
        QList<Tool> tools;
    };
    const QList<Tool> all{Tool::translate, Tool::fixGrammar, Tool::draftReply,
                          Tool::saveAsTemplate};
    const Case cases[] = {
        {"", all},
        {"gram", {Tool::fixGrammar}},
        {"a", all},
        {"e", {Tool::translate, Tool::draftReply, Tool::saveAsTemplate}},
        {"fix grammar now", {}},
        {"draft", {Tool::draftReply}},
        {"temp", {Tool::saveAsTemplate}},
        // The commands the tool cards show.
        {"/translate", {Tool::translate}},
        {"/grammar", {Tool::fixGrammar}},
        {"/reply", {Tool::draftReply}},
        {"/save", {Tool::saveAsTemplate}},
        {"/sa", {Tool::saveAsTemplate}},
        {"/", all},
        {"//save", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelperWickViewModel::toolsMatching(c.query), c.tools) << c.query.toStdString();
    }
    auto model = makeViewModel();
    model->setSearchText(QStringLiteral("  GRAMMAR "));
    EXPECT_EQ(model->availableTools(), all) << "without a capture every tool is offered";
    model->setCaptured(QStringLiteral("text"), std::nullopt, std::nullopt);
    EXPECT_EQ(model->availableTools(), QList<Tool>{Tool::fixGrammar});
    model->setSearchText(QStringLiteral(" /Reply"));
    EXPECT_EQ(model->availableTools(), QList<Tool>{Tool::draftReply});
}

TEST_F(HelperWickViewModelTest, ABurstOfTypingIsReportedOnceAfterItPauses) {
    auto model = makeViewModel();
    model->reset();
    analytics.clear();
    model->setSearchText(QStringLiteral("r"));
    scheduler.advanceSeconds(0.2);
    model->setSearchText(QStringLiteral("re"));
    scheduler.advanceSeconds(0.2);
    model->setSearchText(QStringLiteral("ref"));
    scheduler.advanceSeconds(0.49);
    EXPECT_TRUE(eventNames().isEmpty());
    scheduler.advanceSeconds(0.01);
    ASSERT_EQ(eventNames(), QStringList{"HelperWick Searched"});
    const QVariantMap searched = lastEvent("HelperWick Searched");
    EXPECT_EQ(searched.value("query_length").toInt(), 3);
    EXPECT_EQ(searched.value("result_count").toInt(), 1);
    EXPECT_EQ(searched.value("search_scope").toString(), "name");
    EXPECT_EQ(searched.value("is_tools_mode").toBool(), false);
    EXPECT_EQ(searched.value("has_results").toBool(), true);

    analytics.clear();
    model->setSearchText(QStringLiteral("abc"));
    scheduler.advanceSeconds(0.3);
    model->setSearchText(QString());
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(eventNames().isEmpty()) << "a field cleared before the pause reports nothing";

    // Writing the same text again restarts the wait.
    model->setSearchText(QStringLiteral("ab"));
    scheduler.advanceSeconds(0.4);
    model->hover(Section::categories, 1);
    model->setSearchText(QStringLiteral("ab"));
    EXPECT_EQ(model->selectedIndex(), 0);
    scheduler.advanceSeconds(0.4);
    EXPECT_TRUE(eventNames().isEmpty());
    scheduler.advanceSeconds(0.1);
    EXPECT_EQ(eventNames(), QStringList{"HelperWick Searched"});
}

TEST_F(HelperWickViewModelTest, AViewModelGoneBeforeThePauseReportsNothing) {
    auto model = makeViewModel();
    model->setSearchText(QStringLiteral("ref"));
    model.reset();
    scheduler.advanceSeconds(1);
    EXPECT_TRUE(eventNames().isEmpty());
}

TEST_F(HelperWickViewModelTest, AScopeChangeIsStoredAndReportedOnce) {
    auto model = makeViewModel();
    model->setSearchScope(HelperWickSearchScope::content);
    EXPECT_EQ(Preferences::helperWickSearchScope(defaults), HelperWickSearchScope::content);
    const QVariantMap changed = lastEvent("Setting Changed");
    EXPECT_EQ(changed.value("setting_name").toString(), "helperwick_search_scope");
    EXPECT_EQ(changed.value("new_value").toString(), "content");
    EXPECT_EQ(changed.value("previous_value").toString(), "name");
    model->hover(Section::categories, 1);
    model->setSearchScope(HelperWickSearchScope::content);
    EXPECT_EQ(eventNames().count("Setting Changed"), 1);
    EXPECT_EQ(model->selectedIndex(), 0) << "the search handling runs again";
    EXPECT_EQ(makeViewModel()->searchScope(), HelperWickSearchScope::content);
}

// --- Translate languages.

QStringList ids(const QList<TranslationLanguage>& languages) {
    QStringList out;
    for (const auto& language : languages) {
        out << language.id;
    }
    return out;
}

TEST_F(HelperWickViewModelTest, ThePickerSearchMatchesTheStartOfANameOrId) {
    struct Case {
        QString text;
        QStringList ids;
    };
    const Case cases[] = {
        {"pt", {"pt-BR", "pt-PT"}}, {"Chin", {"zh-Hans", "zh-Hant"}},
        {"en", {"en-GB", "en-US"}}, {"glish", {}},
        {" \tde ", {"de"}},
    };
    auto model = makeViewModel();
    EXPECT_EQ(model->filteredLanguages().size(), 43);
    for (const Case& c : cases) {
        model->setTranslateSearchText(c.text);
        EXPECT_EQ(ids(model->filteredLanguages()), c.ids) << c.text.toStdString();
    }
}

TEST_F(HelperWickViewModelTest, PinsAndRecentLanguagesAreKeptInThePreferences) {
    auto model = makeViewModel();
    EXPECT_TRUE(model->pinnedLanguages().isEmpty());
    EXPECT_TRUE(model->recentLanguages().isEmpty());
    model->togglePinnedLanguage("de");
    model->togglePinnedLanguage("fr");
    model->togglePinnedLanguage("de");
    EXPECT_EQ(model->pinnedLanguageIds(), QStringList{"fr"});
    EXPECT_TRUE(log.contains("Toggled pinned translate language {id=de, pinned=false}"));

    const auto& all = TranslationLanguage::all();
    auto byId = [&](const QString& id) {
        return *std::find_if(all.begin(), all.end(), [&](const auto& l) { return l.id == id; });
    };
    for (const char* id : {"fr", "de", "es-ES", "ja"}) {
        model->recordRecentLanguage(byId(id));
    }
    EXPECT_EQ(ids(model->recentLanguages()), (QStringList{"ja", "es-ES", "de"}));
    model->recordRecentLanguage(byId("de"));
    EXPECT_EQ(ids(model->recentLanguages()), (QStringList{"de", "ja", "es-ES"}));

    defaults.setValue("helperWickPinnedTranslateLanguages", QVariantList{"xx", "it", "fr"});
    EXPECT_EQ(ids(makeViewModel()->pinnedLanguages()), (QStringList{"it", "fr"}));
}

TEST_F(HelperWickViewModelTest, TypingInThePickerMovesTheSelectionToAllLanguages) {
    defaults.setValue("helperWickPinnedTranslateLanguages", QVariantList{"it", "fr"});
    auto model = makeViewModel();
    model->setCaptured(QStringLiteral("text"), std::nullopt, std::nullopt);
    model->activateTranslate();
    model->moveLanguageSelectionRight();
    ASSERT_EQ(model->translateSelectionSection(),
              HelperWickViewModel::TranslateSelectionSection::pinned);
    EXPECT_EQ(model->selectedLanguage()->id, "fr");

    model->setTranslateSearchText(QStringLiteral("  "));
    EXPECT_EQ(model->translateSelectionSection(),
              HelperWickViewModel::TranslateSelectionSection::pinned);
    EXPECT_EQ(model->selectedLanguageIndex(), 0);
    model->setTranslateSearchText(QStringLiteral("sw"));
    EXPECT_EQ(model->translateSelectionSection(),
              HelperWickViewModel::TranslateSelectionSection::allLanguages);
    EXPECT_EQ(model->selectedLanguage()->id, "sv");
}

TEST_F(HelperWickViewModelTest, PickerMovesBetweenPinnedRecentAndAllLanguages) {
    using S = HelperWickViewModel::TranslateSelectionSection;
    using VM = HelperWickViewModel;
    struct Case {
        const char* name;
        QStringList pinned;
        QStringList recent;
        QString search;
        S from;
        int index;
        void (VM::*move)();
        S to;
        int toIndex;
    };
    const QStringList p3{"de", "fr", "it"};
    const QStringList r2{"ja", "ko"};
    const Case cases[] = {
        {"down from pinned to recent", p3, r2, "", S::pinned, 2, &VM::moveLanguageSelectionDown,
         S::recent, 1},
        {"down from pinned without recent, none filtered",
         p3,
         {},
         "zzz",
         S::pinned,
         2,
         &VM::moveLanguageSelectionDown,
         S::allLanguages,
         0},
        {"down from pinned without recent",
         p3,
         {},
         "",
         S::pinned,
         2,
         &VM::moveLanguageSelectionDown,
         S::allLanguages,
         2},
        {"down from recent keeps the column", p3, r2, "", S::recent, 1,
         &VM::moveLanguageSelectionDown, S::allLanguages, 1},
        {"up from recent to pinned",
         {"de"},
         r2,
         "",
         S::recent,
         1,
         &VM::moveLanguageSelectionUp,
         S::pinned,
         0},
        {"up from pinned stays", p3, r2, "", S::pinned, 1, &VM::moveLanguageSelectionUp, S::pinned,
         1},
        {"up from the top row to recent", p3, r2, "", S::allLanguages, 2,
         &VM::moveLanguageSelectionUp, S::recent, 1},
        {"up from the top row to pinned",
         p3,
         {},
         "",
         S::allLanguages,
         1,
         &VM::moveLanguageSelectionUp,
         S::pinned,
         1},
        {"up from the top row while searching", p3, r2, "e", S::allLanguages, 1,
         &VM::moveLanguageSelectionUp, S::allLanguages, 1},
        {"up inside all languages", p3, r2, "", S::allLanguages, 4, &VM::moveLanguageSelectionUp,
         S::allLanguages, 1},
        {"right at the end of pinned", p3, r2, "", S::pinned, 2, &VM::moveLanguageSelectionRight,
         S::pinned, 2},
        {"right at the end of recent", p3, r2, "", S::recent, 1, &VM::moveLanguageSelectionRight,
         S::recent, 1},
        {"right in the last column", p3, r2, "", S::allLanguages, 2,
         &VM::moveLanguageSelectionRight, S::allLanguages, 2},
        {"left in the first column", p3, r2, "", S::allLanguages, 3, &VM::moveLanguageSelectionLeft,
         S::allLanguages, 3},
        {"left in pinned", p3, r2, "", S::pinned, 2, &VM::moveLanguageSelectionLeft, S::pinned, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setValue("helperWickPinnedTranslateLanguages",
                          QVariantList(c.pinned.begin(), c.pinned.end()));
        defaults.setValue("helperWickRecentTranslateLanguages",
                          QVariantList(c.recent.begin(), c.recent.end()));
        auto model = makeViewModel();
        model->setCaptured(QStringLiteral("text"), std::nullopt, std::nullopt);
        model->activateTranslate();
        model->setTranslateSearchText(c.search);
        model->bindableTranslateSelectionSection().setValue(c.from);
        model->bindableSelectedLanguageIndex().setValue(c.index);
        (model.get()->*c.move)();
        EXPECT_EQ(model->translateSelectionSection(), c.to);
        EXPECT_EQ(model->selectedLanguageIndex(), c.toIndex);
    }
}

TEST_F(HelperWickViewModelTest, DownInAShortLastRowTakesItsLastLanguage) {
    struct Case {
        QString search;
        int from;
        int to;
    };
    // "h" lists four languages (rows of 3 and 1), all 43 make a last row of one.
    const Case cases[] = {{"h", 0, 3},  {"h", 1, 3},  {"h", 2, 3}, {"h", 3, 3},
                          {"", 40, 42}, {"", 38, 41}, {"", 42, 42}};
    auto model = makeViewModel();
    model->setCaptured(QStringLiteral("text"), std::nullopt, std::nullopt);
    model->activateTranslate();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.search.toStdString() << " from " << c.from);
        model->setTranslateSearchText(c.search);
        model->bindableTranslateSelectionSection().setValue(
            HelperWickViewModel::TranslateSelectionSection::allLanguages);
        model->bindableSelectedLanguageIndex().setValue(c.from);
        model->moveLanguageSelectionDown();
        EXPECT_EQ(model->selectedLanguageIndex(), c.to);
    }
}

// --- Tool activation.

class HelperWickToolsTest : public HelperWickViewModelTest {
protected:
    HelperWickToolsTest() {
        model = makeViewModel();
        model->setAIService(&ai);
        model->reset();
        model->setCaptured(QStringLiteral("Hi 🇫🇷"), QByteArray("{\\rtf1 Hi}"), std::nullopt);
        analytics.clear();
    }

    std::unique_ptr<HelperWickViewModel> model;
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{
        {config, std::make_shared<ScriptedTemplateModel>(), defaults, scheduler, scheduler, {}}};
};

TEST_F(HelperWickToolsTest, AnAIToolWithoutConsentIsActivatedThenBlocked) {
    struct Case {
        void (HelperWickViewModel::*activate)();
        HelperWickTool tool;
        const char* type;
        bool ai;
    };
    using VM = HelperWickViewModel;
    const Case cases[] = {
        {&VM::activateTranslate, HelperWickTool::translate, "translate", true},
        {&VM::activateFixGrammar, HelperWickTool::fixGrammar, "fix_grammar", true},
        {&VM::activateDraftReply, HelperWickTool::draftReply, "reply_to_this", true},
        {&VM::activatePolish, HelperWickTool::polish, "polish", false},
        {&VM::activateSaveAsTemplate, HelperWickTool::saveAsTemplate, "save_as_template", false},
    };
    for (bool consent : {false, true}) {
        ai.setHasAcceptedAIConsent(consent);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.type << (consent ? " with" : " without"));
            analytics.clear();
            (model.get()->*c.activate)();
            EXPECT_EQ(model->activeTool(), c.tool);
            QStringList expected{"HelperWick Tool Activated"};
            if (c.ai && !consent) {
                expected << "HelperWick Tool Blocked";
                EXPECT_EQ(lastEvent("HelperWick Tool Blocked").value("reason").toString(),
                          "ai_consent_required");
            }
            EXPECT_EQ(eventNames(), expected);
            const QVariantMap activated = lastEvent("HelperWick Tool Activated");
            EXPECT_EQ(activated.value("tool_type").toString(), c.type);
            EXPECT_EQ(activated.value("captured_text_length").toInt(), 4)
                << "a flag counts as one character";
            EXPECT_EQ(activated.value("is_rich_text").toBool(), true);
            model->deactivateTool();
        }
    }
    // A missing AI service counts as missing consent.
    model->setAIService(nullptr);
    analytics.clear();
    model->activateFixGrammar();
    EXPECT_EQ(eventNames(), (QStringList{"HelperWick Tool Activated", "HelperWick Tool Blocked"}));
}

TEST_F(HelperWickToolsTest, ActivatingTheSameToolAgainReplacesOnlyItsState) {
    model->activateFixGrammar();
    ASSERT_NE(model->fixGrammarState(), nullptr);
    EXPECT_EQ(model->fixGrammarState()->status(), FixGrammarStatus::processing());
    QPointer<FixGrammarState> first = model->fixGrammarState();
    int toolChanges = 0;
    int statusChanges = 0;
    int stateChanges = 0;
    QObject::connect(model.get(), &HelperWickViewModel::activeToolChanged, [&] { ++toolChanges; });
    QObject::connect(model.get(), &HelperWickViewModel::toolStatusChanged,
                     [&] { ++statusChanges; });
    QObject::connect(model.get(), &HelperWickViewModel::fixGrammarStateChanged,
                     [&] { ++stateChanges; });
    model->activateFixGrammar();
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(model->fixGrammarState(), nullptr);
    EXPECT_EQ(toolChanges, 0);
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(stateChanges, 1);
    EXPECT_EQ(log.count("Fix Grammar tool activated"), 2);
    EXPECT_EQ(eventNames().count("HelperWick Tool Activated"), 2);

    model->activateDraftReply();
    EXPECT_NE(model->fixGrammarState(), nullptr) << "another tool leaves this state alone";
    ASSERT_NE(model->draftReplyState(), nullptr);
    EXPECT_EQ(model->draftReplyState()->status(), DraftReplyStatus::retrieving());

    model->deactivateTool();
    EXPECT_EQ(model->activeTool(), std::nullopt);
    EXPECT_EQ(model->toolStatus(), HelperWickToolStatus::idle());
    EXPECT_EQ(model->fixGrammarState(), nullptr);
    EXPECT_EQ(model->draftReplyState(), nullptr);
    EXPECT_TRUE(log.contains("Tool deactivated"));
}

TEST_F(HelperWickToolsTest, NothingCapturedLeavesEveryToolButTranslateAlone) {
    model->setCaptured(std::nullopt, std::nullopt, std::nullopt);
    log.clear();
    analytics.clear();
    model->activatePolish();
    model->activateFixGrammar();
    model->activateDraftReply();
    model->activateSaveAsTemplate();
    EXPECT_EQ(model->activeTool(), std::nullopt);
    EXPECT_TRUE(log.lines("helperWick").isEmpty());
    EXPECT_TRUE(eventNames().isEmpty());

    model->activateTranslate();
    EXPECT_EQ(model->activeTool(), HelperWickTool::translate);
    EXPECT_EQ(lastEvent("HelperWick Tool Activated").value("has_captured_text").toBool(), false);
}

TEST_F(HelperWickToolsTest, TranslateStartsInItsPickerWithAnEarlierSearchCleared) {
    model->activateTranslate();
    model->setTranslateSearchText(QStringLiteral("ja"));
    model->deactivateTool();
    EXPECT_EQ(model->translateSearchText(), QString());
    model->setTranslateSearchText(QStringLiteral("ja"));
    model->activateTranslate();
    EXPECT_EQ(model->toolStatus(), HelperWickToolStatus::selectingLanguage());
    EXPECT_EQ(model->translateSearchText(), QString());
    EXPECT_EQ(model->translateSelectionSection(),
              HelperWickViewModel::TranslateSelectionSection::allLanguages);
    EXPECT_EQ(model->selectedLanguageIndex(), 0);

    model->recordRecentLanguage(TranslationLanguage::all().at(5));
    model->activateTranslate();
    EXPECT_EQ(model->translateSelectionSection(),
              HelperWickViewModel::TranslateSelectionSection::recent);
}

TEST_F(HelperWickToolsTest, AResetForgetsTheOpeningAndTheToolForms) {
    model->activateSaveAsTemplate();
    model->saveTemplateState()->setName(QStringLiteral("Typed"));
    model->setSearchText(QStringLiteral("x"));
    model->setShowCopiedConfirmation(true);
    model->reset();
    EXPECT_EQ(model->saveTemplateState(), nullptr);
    EXPECT_EQ(model->capturedText(), std::nullopt);
    EXPECT_EQ(model->capturedRichBody(), std::nullopt);
    EXPECT_EQ(model->searchText(), QString());
    EXPECT_FALSE(model->showCopiedConfirmation());
    EXPECT_EQ(model->activeSection(), Section::pinned);
    EXPECT_TRUE(log.contains("HelperWick state reset"));
}

} // namespace
