#include "helper/HelperWickSearchController.h"

#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "helper/HelperTestSupport.h"
#include "helper/SaveAsTemplateState.h"
#include "settings/Preferences.h"

#include <QCoreApplication>

namespace penwick::test {
namespace {

using Key = HelperWickSearchController::Key;

// Two collections of three templates each, "Invoice reminder" pinned.
class HelperWickSearchControllerTest : public HelperTest {
protected:
    HelperWickSearchControllerTest() {
        billing = collection(QStringLiteral("Billing"), 0);
        support = collection(QStringLiteral("Support"), 1);
        add(billing, QStringLiteral("Invoice reminder"), {.usageCount = 5, .pinned = true});
        add(billing, QStringLiteral("Payment received"), {.usageCount = 3});
        add(billing, QStringLiteral("Refund issued"), {.usageCount = 1});
        add(support, QStringLiteral("Welcome aboard"), {.usageCount = 4, .usedAtMinute = 1});
        add(support, QStringLiteral("Password reset"), {.usageCount = 2});
        add(support, QStringLiteral("Closing ticket"));
        model = makeViewModel();
        model->reset();
        model->fetchTemplates();
        controller = std::make_unique<HelperWickSearchController>(
            *model, scheduler,
            HelperWickSearchController::Callbacks{
                .onSelect =
                    [this](const std::shared_ptr<Template>& t) { calls << "select " + t->title(); },
                .onTranslateLanguageSelected =
                    [this](const TranslationLanguage& l) { calls << "language " + l.id; },
                .onFixGrammarRequested = [this] { calls << "fix"; },
                .onDraftReplyRequested = [this] { calls << "draft"; },
                .onDraftReplyCancel = [this] { calls << "draft cancel"; },
                .onDismiss = [this] { calls << "dismiss"; },
            });
    }

    void setTool(std::optional<HelperWickTool> tool,
                 HelperWickToolStatus status = HelperWickToolStatus::idle()) {
        model->bindableActiveTool().setValue(tool);
        model->bindableToolStatus().setValue(status);
    }

    // The one-pass sections the view draws say what the single rules say.
    void expectSectionsAgree() {
        const HelperWickTemplateSections sections = controller->templateSections();
        EXPECT_EQ(sections.area, controller->templatesArea());
        if (sections.area != HelperWickTemplatesArea::sections)
            return;
        EXPECT_EQ(sections.first, controller->firstSlot());
        EXPECT_EQ(sections.second, controller->secondSlot());
        if (sections.first == HelperWickSection::pinned) {
            EXPECT_EQ(titles(sections.firstItems), titles(model->pinnedTemplates()));
        } else if (sections.first == HelperWickSection::recents) {
            EXPECT_EQ(titles(sections.firstItems), titles(model->recentTemplates()));
        }
        EXPECT_EQ(titles(sections.results),
                  model->isSearching() ? titles(model->searchResults()) : QStringList());
    }

    std::shared_ptr<TemplateCategory> billing;
    std::shared_ptr<TemplateCategory> support;
    std::unique_ptr<HelperWickViewModel> model;
    std::unique_ptr<HelperWickSearchController> controller;
    QStringList calls;
};

TEST_F(HelperWickSearchControllerTest, ContentAreaFollowsToolCaptureAndConsent) {
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{
        {config, std::make_shared<ScriptedTemplateModel>(), defaults, scheduler, scheduler, {}}};
    struct Case {
        std::optional<HelperWickTool> tool;
        bool captured;
        bool ai;
        bool consent;
        HelperWickContent content;
    };
    using T = HelperWickTool;
    using C = HelperWickContent;
    const Case cases[] = {
        {std::nullopt, false, false, false, C::templates},
        {std::nullopt, true, false, false, C::toolsGrid},
        {T::saveAsTemplate, true, false, false, C::saveAsTemplate},
        {T::translate, true, false, false, C::aiConsent},
        {T::translate, true, true, false, C::aiConsent},
        {T::translate, true, true, true, C::translate},
        {T::fixGrammar, true, true, false, C::aiConsent},
        {T::draftReply, true, false, true, C::aiConsent},
        {T::polish, true, false, false, C::polish},
        // A tool whose state object is missing falls through to the grid or the templates.
        {T::fixGrammar, true, true, true, C::toolsGrid},
        {T::draftReply, false, true, true, C::templates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.tool.value_or(T(-1))) << c.captured << c.ai << c.consent);
        model->setAIService(c.ai ? &ai : nullptr);
        ai.setHasAcceptedAIConsent(c.consent);
        model->bindableCapturedText().setValue(c.captured ? std::optional<QString>("Hi")
                                                          : std::nullopt);
        setTool(c.tool);
        EXPECT_EQ(controller->content(), c.content);
        EXPECT_EQ(controller->showsHeaderRow(), !c.tool);
        EXPECT_EQ(controller->contentHeightCap(), c.tool ? std::nullopt : std::optional(280));
        EXPECT_EQ(controller->showsSelectedTextRow(),
                  c.captured && (!c.tool || c.tool == T::polish));
    }
}

TEST_F(HelperWickSearchControllerTest, FooterHintSetsByToolAndStatus) {
    using T = HelperWickTool;
    using F = HelperWickFooterSet;
    using S = HelperWickToolStatus;
    struct Case {
        std::optional<T> tool;
        S status;
        F set;
    };
    const Case cases[] = {
        {std::nullopt, S::translating(), F::browsing},
        {T::translate, S::selectingLanguage(), F::languageSelection},
        {T::translate, S::translating(), F::translating},
        {T::saveAsTemplate, S::translating(), F::translating},
        {T::saveAsTemplate, S::idle(), F::saveAsTemplate},
        {T::translate, S::completed("x"), F::back},
        {T::polish, S::idle(), F::back},
        {T::draftReply, S::idle(), F::back},
    };
    for (const Case& c : cases) {
        setTool(c.tool, c.status);
        EXPECT_EQ(controller->footerSet(), c.set) << int(c.set);
    }
    const auto browsing = HelperWickSearchController::footerItems(F::browsing);
    ASSERT_EQ(browsing.size(), 3u);
    EXPECT_EQ(browsing[0].images.size(), 4);
    EXPECT_EQ(browsing[1].word, "paste");
    EXPECT_EQ(browsing[2].key, "esc");
    EXPECT_EQ(browsing[2].word, "close");
    const auto translating = HelperWickSearchController::footerItems(F::translating);
    ASSERT_EQ(translating.size(), 2u);
    EXPECT_EQ(translating[1].kind, HelperWickFooterItem::Kind::text);
    EXPECT_EQ(translating[1].word, "Translating...");
    EXPECT_EQ(HelperWickSearchController::footerItems(F::languageSelection).size(), 4u);
}

// Over a selection, typing a tool's name narrows the cards to it and Return opens it, as the
// footer says: it promises the tool, not a paste.
TEST_F(HelperWickSearchControllerTest, TypingAToolsNameThenReturnOpensThatTool) {
    model->bindableCapturedText().setValue(QStringLiteral("teh text"));
    EXPECT_EQ(controller->footerSet(), HelperWickFooterSet::tools);
    const auto tools = HelperWickSearchController::footerItems(HelperWickFooterSet::tools);
    ASSERT_EQ(tools.size(), 3u);
    EXPECT_EQ(tools[1].word, "open");
    struct Case {
        const char* typed;
        std::optional<HelperWickTool> opened;
    };
    const Case cases[] = {
        {"grammar", HelperWickTool::fixGrammar},
        {"save", HelperWickTool::saveAsTemplate},
        {"nothing like a tool", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        model->deactivateTool();
        model->setSearchText(QString::fromUtf8(c.typed));
        controller->handleKey(Key::enter);
        EXPECT_EQ(model->activeTool(), c.opened);
    }
    model->deactivateTool();
    model->setSearchText(QString());
    EXPECT_EQ(model->selectedToolFlatIndex(), -1) << "an empty filter selects no card";
}

TEST_F(HelperWickSearchControllerTest, TemplatesAreaAndTheTwoSectionSlots) {
    EXPECT_EQ(controller->templatesArea(), HelperWickTemplatesArea::sections);
    expectSectionsAgree();
    // A pinned template: Pinned above Collections, Recents never with it.
    EXPECT_EQ(controller->firstSlot(), HelperWickSection::pinned);
    EXPECT_EQ(controller->secondSlot(), HelperWickSection::categories);
    expectSectionsAgree();

    // A search matching only unpinned templates: the first slot stays empty.
    model->setSearchText(QStringLiteral("welcome"));
    EXPECT_EQ(controller->firstSlot(), std::nullopt);
    EXPECT_EQ(controller->secondSlot(), HelperWickSection::searchResults);
    expectSectionsAgree();

    model->setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(controller->templatesArea(), HelperWickTemplatesArea::noResults);
    expectSectionsAgree();

    // An open collection gives way to Results while a search runs.
    model->setSearchText({});
    model->openCategory(support);
    EXPECT_EQ(controller->secondSlot(), HelperWickSection::categoryDetail);
    expectSectionsAgree();
    model->setSearchText(QStringLiteral("pass"));
    EXPECT_EQ(controller->secondSlot(), HelperWickSection::searchResults);
    expectSectionsAgree();

    // Without pinned templates the used one comes up as Recents.
    model->setSearchText({});
    model->closeCategory();
    for (const auto& item : model->allTemplates())
        item->setIsPinned(false);
    context().save();
    model->fetchTemplates();
    EXPECT_EQ(controller->firstSlot(), HelperWickSection::recents);
    expectSectionsAgree();

    model->bindableAllTemplates().setValue({});
    model->setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(controller->templatesArea(), HelperWickTemplatesArea::noTemplates);
    expectSectionsAgree();
}

TEST_F(HelperWickSearchControllerTest, ASearchSeesEditsOnceTheLibraryIsReloaded) {
    model->setSearchText(QStringLiteral("zeta"));
    EXPECT_TRUE(model->searchResults().empty());
    // Renamed in the library, same objects in the same order: a reload finds it.
    for (const auto& item : model->allTemplates())
        if (item->title() == QStringLiteral("Closing ticket"))
            item->setTitle(QStringLiteral("Zeta closing"));
    context().save();
    model->fetchTemplates();
    EXPECT_EQ(titles(model->searchResults()), QStringList{"Zeta closing"});
    // A different library under the same text.
    model->bindableAllTemplates().setValue({});
    EXPECT_TRUE(model->searchResults().empty());
    model->fetchTemplates();
    EXPECT_EQ(titles(model->searchResults()), QStringList{"Zeta closing"});
    model->setSearchScope(HelperWickSearchScope::content);
    EXPECT_TRUE(model->searchResults().empty());
}

TEST_F(HelperWickSearchControllerTest, CardLooksAndCountText) {
    model->bindableActiveSection().setValue(HelperWickSection::recents);
    model->bindableSelectedIndex().setValue(1);
    EXPECT_TRUE(controller->isCardSelected(HelperWickSection::recents, 1));
    EXPECT_FALSE(controller->isCardSelected(HelperWickSection::searchResults, 1));
    EXPECT_FALSE(controller->isCardCopied(HelperWickSection::recents, 1));
    model->bindableShowCopiedConfirmation().setValue(true);
    EXPECT_TRUE(controller->isCardCopied(HelperWickSection::recents, 1));
    EXPECT_FALSE(controller->isCardCopied(HelperWickSection::recents, 0));

    EXPECT_EQ(HelperWickSearchController::templateCountText(0), "0 templates");
    EXPECT_EQ(HelperWickSearchController::templateCountText(1), "1 template");
    EXPECT_EQ(HelperWickSearchController::templateCountText(12), "12 templates");
}

TEST_F(HelperWickSearchControllerTest, EveryKeyIsHandledEvenWhenItDoesNothing) {
    using T = HelperWickTool;
    for (std::optional<T> tool :
         {std::optional<T>(), std::optional(T::polish), std::optional(T::fixGrammar),
          std::optional(T::saveAsTemplate), std::optional(T::translate)}) {
        for (Key key : {Key::left, Key::right, Key::up, Key::down, Key::enter}) {
            setTool(tool);
            EXPECT_TRUE(controller->handleKey(key));
        }
    }
    // Polish and fix grammar swallow arrows and Return without acting.
    setTool(T::polish);
    const int index = model->selectedIndex();
    controller->handleKey(Key::right);
    controller->handleKey(Key::enter);
    EXPECT_EQ(model->selectedIndex(), index);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(HelperWickSearchControllerTest, ReturnAndEscapeWalkStripsCollectionsAndThePanel) {
    // Pinned strip, first card: Left does nothing, Return pastes it.
    ASSERT_EQ(model->activeSection(), HelperWickSection::pinned);
    controller->handleKey(Key::left);
    EXPECT_EQ(model->selectedIndex(), 0);
    controller->handleKey(Key::enter);
    EXPECT_EQ(calls, QStringList{"select Invoice reminder"});

    // Down to Collections, Return opens the collection, Return on the back card closes it.
    controller->handleKey(Key::down);
    ASSERT_EQ(model->activeSection(), HelperWickSection::categories);
    controller->handleKey(Key::enter);
    ASSERT_EQ(model->openCategory(), billing);
    ASSERT_EQ(model->activeSection(), HelperWickSection::categoryDetail);
    controller->handleKey(Key::right);
    calls.clear();
    controller->handleKey(Key::enter);
    EXPECT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls.value(0).startsWith("select ")) << calls.value(0).toStdString();
    for (int i = 0; i < 5 && model->selectedIndex() > 0; ++i)
        controller->handleKey(Key::left);
    ASSERT_EQ(model->selectedIndex(), 0);
    controller->handleKey(Key::enter);
    EXPECT_FALSE(model->openCategory());

    // First Escape closes an open collection, the second the panel.
    model->openCategory(support);
    calls.clear();
    controller->handleKey(Key::escape);
    EXPECT_FALSE(model->openCategory());
    EXPECT_TRUE(calls.isEmpty());
    controller->handleKey(Key::escape);
    EXPECT_EQ(calls, QStringList{"dismiss"});

    // Return with nothing under the selection only logs.
    calls.clear();
    model->bindableActiveSection().setValue(HelperWickSection::searchResults);
    model->bindableSelectedIndex().setValue(7);
    controller->handleKey(Key::enter);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Enter pressed but no template selected")));
}

TEST_F(HelperWickSearchControllerTest, EscapeLeavesToolsAndCancelsDraftingFirst) {
    for (HelperWickTool tool :
         {HelperWickTool::draftReply, HelperWickTool::fixGrammar, HelperWickTool::translate}) {
        calls.clear();
        setTool(tool);
        controller->handleKey(Key::escape);
        EXPECT_EQ(model->activeTool(), std::nullopt);
        EXPECT_EQ(calls,
                  tool == HelperWickTool::draftReply ? QStringList{"draft cancel"} : QStringList{});
    }
}

// Ctrl+S opens the form over the selection, saves on it, and leaves the saved card and other
// tools as they are.
TEST_F(HelperWickSearchControllerTest, SaveTemplateKeyOpensTheFormThenSaves) {
    controller->saveSelectionAsTemplate();
    EXPECT_EQ(model->activeTool(), std::nullopt) << "nothing captured, nothing to save";

    model->setCaptured(QStringLiteral("See you tomorrow"), std::nullopt, std::nullopt);
    setTool(HelperWickTool::translate, HelperWickToolStatus::selectingLanguage());
    controller->saveSelectionAsTemplate();
    EXPECT_EQ(model->activeTool(), HelperWickTool::translate);
    setTool(std::nullopt);

    controller->saveSelectionAsTemplate();
    ASSERT_EQ(model->activeTool(), HelperWickTool::saveAsTemplate);
    SaveAsTemplateState* state = model->saveTemplateState();
    ASSERT_TRUE(state);
    controller->saveSelectionAsTemplate();
    EXPECT_TRUE(state->showNameError()) << "an empty name is refused as Return refuses it";
    state->setName(QStringLiteral("Later"));
    controller->saveSelectionAsTemplate();
    ASSERT_EQ(state->step(), SaveAsTemplateState::kSavedStep);
    ASSERT_TRUE(state->savedTemplate());
    EXPECT_EQ(state->savedTemplate()->body(), QStringLiteral("See you tomorrow"));
    EXPECT_EQ(state->savedTemplate()->category(), billing);

    controller->saveSelectionAsTemplate();
    EXPECT_EQ(model->saveTemplateState(), state);
    EXPECT_TRUE(calls.isEmpty()) << "the saved card stays: " << calls.join(", ").toStdString();
}

TEST_F(HelperWickSearchControllerTest, LeavingAllCardsEndsMouseNavigationAfterThirtyMs) {
    using S = HelperWickSection;
    controller->handleStripCardHover(true, S::recents, 0);
    EXPECT_EQ(controller->hoveredStripCardId(), QString("recents_0"));
    EXPECT_TRUE(model->isMouseNavigating());
    EXPECT_EQ(model->activeSection(), S::recents);

    // Leaving for the neighbour within 30 ms keeps mouse navigation.
    controller->handleStripCardHover(false, S::recents, 0);
    scheduler.advance(std::chrono::milliseconds(20));
    controller->handleStripCardHover(true, S::recents, 1);
    scheduler.advance(std::chrono::milliseconds(20));
    EXPECT_TRUE(model->isMouseNavigating());
    EXPECT_EQ(model->selectedIndex(), 1);

    // A late leave of another card keeps the hovered one.
    controller->handleStripCardHover(false, S::recents, 0);
    EXPECT_EQ(controller->hoveredStripCardId(), QString("recents_1"));

    controller->handleStripCardHover(false, S::recents, 1);
    scheduler.advance(std::chrono::milliseconds(29));
    EXPECT_TRUE(model->isMouseNavigating());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(model->isMouseNavigating());
}

} // namespace
} // namespace penwick::test

namespace penwick::test {
namespace {

TEST_F(HelperWickSearchControllerTest, ConsentEnablesAndStartsTheToolOrDeclinesIt) {
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{
        {config, std::make_shared<ScriptedTemplateModel>(), defaults, scheduler, scheduler, {}}};
    model->setAIService(&ai);
    ai.setHasAcceptedAIConsent(false);
    model->bindableCapturedText().setValue(QStringLiteral("Hi"));

    // The body names where the text goes as the configured service says it, never a fixed one.
    const QString disclosure = ai.consentDisclosure();
    EXPECT_EQ(controller->consentBody(),
              disclosure.isEmpty() ? controller->consentBody() : disclosure);
    EXPECT_FALSE(controller->consentBody().contains(QStringLiteral("Google")));

    setTool(HelperWickTool::draftReply);
    controller->declineConsent();
    EXPECT_EQ(model->activeTool(), std::nullopt);
    EXPECT_FALSE(ai.hasAcceptedAIConsent());

    // Return on the consent screen is its Enable & Continue.
    setTool(HelperWickTool::fixGrammar);
    ASSERT_EQ(controller->content(), HelperWickContent::aiConsent);
    EXPECT_TRUE(controller->handleKey(HelperWickSearchController::Key::enter));
    EXPECT_TRUE(ai.hasAcceptedAIConsent());
    EXPECT_EQ(calls, QStringList{"fix"});
    EXPECT_TRUE(log.contains(QStringLiteral("AI consent granted by user")));

    // Without an AI service the tool is still asked for, and the consent screen stays.
    model->setAIService(nullptr);
    calls.clear();
    setTool(HelperWickTool::draftReply);
    controller->acceptConsent();
    EXPECT_EQ(calls, QStringList{"draft"});
    EXPECT_EQ(controller->content(), HelperWickContent::aiConsent);
    model->setAIService(&ai);
    model->setAIService(nullptr);
}

} // namespace
} // namespace penwick::test
