// The helper panel's tool screens without a display server: the rules of the tool cards, the
// tools grid, the AI tool frames, the language picker and the save-as-template form, on the
// virtual clock, and the few widget behaviours those rules promise (a disabled card ignores a
// click, Return in a form field reaches the key map once).
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "helper/HelperTestSupport.h"
#include "helper/HelperWickSearchController.h"
#include "helper/SaveAsTemplateState.h"
#include "kit/PWToggle.h"
#include "platform/windows/DisplaySession.h"
#include "ui/helper/AISetupCard.h"
#include "ui/helper/HelperToolFrame.h"
#include "ui/helper/HelperToolModels.h"
#include "ui/helper/HelperToolWidgets.h"
#include "ui/helper/HelperToolsGrid.h"
#include "ui/helper/HelperToolsHost.h"
#include "ui/helper/HelperWickHintCard.h"
#include "ui/helper/HelperWickSearchView.h"
#include "ui/helper/SaveAsTemplateForm.h"
#include "ui/helper/TranslateScreen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace penwick::test {
namespace {

using Tool = HelperWickToolType;

class HelperToolsTest : public HelperTest {
protected:
    HelperToolsTest() {
        replies = collection(QStringLiteral("Replies"), 0);
        add(replies, QStringLiteral("Greeting"));
        model = makeViewModel();
        model->reset();
        model->fetchTemplates();
        controller = std::make_unique<HelperWickSearchController>(
            *model, scheduler,
            HelperWickSearchController::Callbacks{
                .onSelect = {},
                .onTranslateLanguageSelected =
                    [this](const TranslationLanguage& l) { calls << "language " + l.id; },
                .onFixGrammarRequested = [this] { calls << "fix"; },
                .onDraftReplyRequested = [this] { calls << "draft"; },
                .onDraftReplyCancel = [this] { calls << "draft cancel"; },
                .onDismiss = [this] { calls << "dismiss"; },
                .onOpenAISettings = [this] { calls << "settings"; },
            });
    }

    void capture(const QString& text = QStringLiteral("teh text")) {
        model->setCaptured(text, std::nullopt, std::nullopt);
    }
    // `host` at the panel's width on the save-as-template form for a capture.
    void openSaveForm(HelperToolsHost& host) {
        capture(QStringLiteral("Body"));
        host.resize(680, 440);
        host.show();
        model->activateSaveAsTemplate();
        QCoreApplication::processEvents();
    }

    // Where the fake pointer is.
    QPointF pointer;
    CursorPosition cursor = [this] { return pointer; };
    std::shared_ptr<TemplateCategory> replies;
    std::unique_ptr<HelperWickViewModel> model;
    std::unique_ptr<HelperWickSearchController> controller;
    QStringList calls;
};

TEST_F(HelperToolsTest, EachToolCardShowsItsTitleKeywordAndIdentifier) {
    struct Case {
        Tool tool;
        const char* title;
        const char* badge;
        bool status;
        const char* identifier;
        const char* hint;
    };
    const Case cases[] = {
        {Tool::translate, "Translate", "/translate", false, "translate", ""},
        {Tool::fixGrammar, "Fix Grammar", "/grammar", false, "fix-grammar", ""},
        {Tool::draftReply, "Reply to This", "/reply", false, "draft-reply", ""},
        {Tool::polish, "Polish", "Soon", true, "polish", "Coming soon"},
        {Tool::saveAsTemplate, "Save as Text Template", "/save", false, "save-as-template", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const ToolCardInfo info = toolCardInfo(c.tool);
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.badge, c.badge);
        EXPECT_EQ(info.isStatusBadge, c.status);
        EXPECT_EQ(toolCardIdentifier(c.tool),
                  QStringLiteral("com.vantu.penwick.helper-wick.tool-card.") + c.identifier);
        EXPECT_EQ(info.accessibilityHint, c.hint);
    }
}

TEST_F(HelperToolsTest, CardLooksFollowSelectionAndEnabling) {
    struct Case {
        bool selected;
        bool enabled;
        const char* border;
        qreal borderWidth;
        qreal opacity;
        bool button;
    };
    const Case cases[] = {
        {false, true, "#dddde1", 1, 1, true},
        {true, true, "#007aff", 2, 1, true},
        {false, false, "#dddde1", 1, 0.5, false},
        {true, false, "#007aff", 2, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.enabled);
        const ToolCardLook look = toolCardLook(c.selected, c.enabled);
        EXPECT_EQ(look.border.name(), c.border);
        EXPECT_EQ(look.borderWidth, c.borderWidth);
        EXPECT_EQ(look.opacity, c.opacity);
        EXPECT_EQ(look.selectedTrait, c.selected);
        EXPECT_EQ(look.buttonTrait, c.button);
        // Selected: a 5 % blue wash; otherwise white.
        EXPECT_EQ(look.background.alphaF() < 0.1, c.selected);
    }

    // A disabled card ignores a click; an enabled one runs its action once per click.
    HelperToolCard card(Tool::translate);
    card.resize(190, 100);
    int activations = 0;
    card.onActivate = [&] { ++activations; };
    card.setLook(false, false);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(90, 50));
    card.activate();
    EXPECT_EQ(activations, 0);
    card.setLook(true, true);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(90, 50));
    EXPECT_EQ(activations, 1);
}

TEST_F(HelperToolsTest, ChoosingAToolNeedsACaptureAndStartsAIWorkOnlyWithConsent) {
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{
        {config, std::make_shared<ScriptedTemplateModel>(), defaults, scheduler, scheduler, {}}};
    HelperToolsGridModel grid(*controller, scheduler, cursor);

    // Nothing captured: no card does anything.
    grid.click(Tool::fixGrammar);
    controller->chooseTool(Tool::saveAsTemplate);
    EXPECT_FALSE(model->activeTool());
    EXPECT_TRUE(calls.isEmpty());

    struct Case {
        const char* name;
        bool ai;
        bool consent;
        Tool tool;
        HelperWickTool opened;
        QStringList calls;
    };
    const Case cases[] = {
        {"no AI service", false, false, Tool::fixGrammar, HelperWickTool::fixGrammar, {}},
        {"no consent", true, false, Tool::fixGrammar, HelperWickTool::fixGrammar, {}},
        {"consent", true, true, Tool::fixGrammar, HelperWickTool::fixGrammar, {"fix"}},
        {"reply with consent", true, true, Tool::draftReply, HelperWickTool::draftReply, {"draft"}},
        {"reply without", true, false, Tool::draftReply, HelperWickTool::draftReply, {}},
        {"translate", true, true, Tool::translate, HelperWickTool::translate, {}},
        {"save", false, false, Tool::saveAsTemplate, HelperWickTool::saveAsTemplate, {}},
    };
    capture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        model->deactivateTool();
        model->setAIService(c.ai ? &ai : nullptr);
        ai.setHasAcceptedAIConsent(c.consent);
        grid.click(c.tool);
        EXPECT_EQ(model->activeTool(), c.opened);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(HelperToolsTest, ThePointerTakesTheSelectionOnlyWhenItReallyMoved) {
    capture();
    HelperToolsGridModel grid(*controller, scheduler, cursor);
    pointer = QPointF(100, 100);
    grid.appeared();
    EXPECT_EQ(grid.tools(), (QList<Tool>{Tool::translate, Tool::fixGrammar, Tool::draftReply,
                                         Tool::saveAsTemplate}));

    // A card that comes under a resting pointer (1 point away on each axis) is hovered only.
    pointer = QPointF(101, 101);
    grid.hover(Tool::fixGrammar, true);
    EXPECT_EQ(grid.hoveredTool(), Tool::fixGrammar);
    EXPECT_FALSE(model->isMouseNavigating());
    EXPECT_EQ(model->selectedToolFlatIndex(), -1);
    for (Tool tool : grid.tools())
        EXPECT_FALSE(grid.isCardSelected(tool));

    // 1.5 points on one axis is a real move.
    pointer = QPointF(102.5, 101);
    grid.hover(Tool::fixGrammar, false);
    grid.hover(Tool::fixGrammar, true);
    EXPECT_TRUE(model->isMouseNavigating());
    EXPECT_EQ(model->selectedToolFlatIndex(), 1);
    EXPECT_TRUE(grid.isCardSelected(Tool::fixGrammar));
    EXPECT_FALSE(grid.scrollTarget()) << "mouse moves never scroll";

    // Leaving for the neighbour within 30 ms keeps the mouse selection.
    pointer = QPointF(140, 101);
    grid.hover(Tool::fixGrammar, false);
    scheduler.advance(std::chrono::milliseconds(10));
    grid.hover(Tool::draftReply, true);
    scheduler.advance(std::chrono::milliseconds(40));
    EXPECT_TRUE(model->isMouseNavigating());
    EXPECT_EQ(model->selectedToolFlatIndex(), 2);

    // Leaving the grid ends it 30 ms later.
    grid.hover(Tool::draftReply, false);
    scheduler.advance(std::chrono::milliseconds(29));
    EXPECT_TRUE(model->isMouseNavigating());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(model->isMouseNavigating());
    EXPECT_EQ(model->selectedToolFlatIndex(), -1);

    // Keys take it back, and their card is scrolled to.
    controller->handleKey(HelperWickSearchController::Key::right);
    EXPECT_TRUE(grid.isCardSelected(Tool::translate));
    EXPECT_EQ(grid.scrollTarget(), Tool::translate);
}

TEST_F(HelperToolsTest, ToolScreensShowTheCardTheirStateAndPastePreferenceCallFor) {
    using Kind = ToolScreenCard::Kind;
    struct Case {
        const char* name;
        const char* behaviour; // nullptr: not stored
        FixGrammarStatus status;
        Kind kind;
        const char* message;
    };
    const Case fixCases[] = {
        {"processing", nullptr, FixGrammarStatus::processing(), Kind::processing, ""},
        {"done, auto", nullptr, FixGrammarStatus::completed("x"), Kind::done, "Grammar fixed!"},
        {"done, copy", "copy_only", FixGrammarStatus::completed("x"), Kind::done,
         "Copied to clipboard"},
        {"done, other", "sometimes", FixGrammarStatus::completed("x"), Kind::done,
         "Grammar fixed!"},
        {"failed", nullptr, FixGrammarStatus::failed("No text captured"), Kind::failed,
         "No text captured"},
    };
    for (const Case& c : fixCases) {
        SCOPED_TRACE(c.name);
        defaults.remove("grammarFixPasteBehavior");
        if (c.behaviour)
            defaults.setValue("grammarFixPasteBehavior", QString::fromLatin1(c.behaviour));
        EXPECT_EQ(fixGrammarCard(c.status, defaults), (ToolScreenCard{c.kind, c.message}));
    }

    using S = HelperWickToolStatus;
    EXPECT_EQ(translateCard(S::idle(), defaults).kind, Kind::none);
    EXPECT_EQ(translateCard(S::selectingLanguage(), defaults).kind, Kind::picker);
    EXPECT_EQ(translateCard(S::translating(), defaults).kind, Kind::processing);
    EXPECT_EQ(translateCard(S::completed("hola"), defaults).message, "Translated!");
    defaults.setValue("translationPasteBehavior", QStringLiteral("copy_only"));
    EXPECT_EQ(translateCard(S::completed("hola"), defaults).message, "Copied to clipboard");
    EXPECT_EQ(translateCard(S::failed("AI service not available"), defaults),
              (ToolScreenCard{Kind::failed, "AI service not available"}));

    EXPECT_EQ(toolScreenId(HelperToolScreen::translate, u"back"),
              "com.vantu.penwick.helper-wick.translate.back");
    EXPECT_EQ(toolFrameValues(HelperToolScreen::draftReply).failureLines, 4);

    // The frame: a five-line failure shows three lines, the last cut; retry runs once.
    HelperToolFrame frame(HelperToolScreen::fixGrammar);
    int retries = 0;
    frame.onRetry = [&] { ++retries; };
    frame.setRetryAvailable(true);
    frame.setCard({Kind::failed, "one\ntwo\nthree\nfour\nfive"});
    EXPECT_EQ(frame.shownMessage(), "one\ntwo\nthree four five");
    EXPECT_FALSE(frame.retryButton()->isHidden());
    frame.retryButton()->activate();
    EXPECT_EQ(retries, 1);
    frame.setRetryAvailable(false);
    EXPECT_TRUE(frame.retryButton()->isHidden());
    // No close action: the button is there and does nothing.
    frame.closeButton()->activate();
    EXPECT_EQ(frame.closeButton()->objectName(), "com.vantu.penwick.helper-wick.close");
}

TEST_F(HelperToolsTest, ThePickerSearchesByNameOrCodePrefix) {
    capture();
    model->activateTranslate();
    TranslatePickerModel picker(*model, cursor);
    struct Case {
        const char* search;
        QStringList ids;
    };
    const Case cases[] = {
        {"e", {"en-GB", "en-US", "et", "el", "es-419", "es-ES"}},
        {"en", {"en-GB", "en-US"}},
        {"zh", {"zh-Hans", "zh-Hant"}},
        {"chinese", {"zh-Hans", "zh-Hant"}},
        {" de ", {"de"}},
        {"brazil", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        model->setTranslateSearchText(QString::fromUtf8(c.search));
        QStringList ids;
        for (const TranslationLanguage& language :
             picker.languages(TranslatePickerModel::Section::allLanguages))
            ids << language.id;
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(picker.showsEmptyResult(), c.ids.isEmpty());
        EXPECT_FALSE(picker.showsPinned());
        EXPECT_FALSE(picker.showsRecent());
    }
    EXPECT_EQ(picker.emptyResultText(), "No languages match “brazil”");
}

// The panel's widgets are deleted later than the view model they read: a rebuild the picker
// queued just before must not run against the model once it is gone.
TEST_F(HelperToolsTest, APickerRebuildQueuedAsTheModelGoesNeverRuns) {
    capture();
    model->activateTranslate();
    auto* picker = new TranslateLanguagePicker(*model, cursor);
    model->setTranslateSearchText(QStringLiteral("spa"));
    controller.reset();
    model.reset();
    QCoreApplication::processEvents();
    delete picker;
}

// The language flags are emoji: with the project's fonts they draw in colour, not as the empty
// box of a font without them.
TEST_F(HelperToolsTest, LanguageFlagsDrawInColour) {
    capture();
    model->activateTranslate();
    TranslatePickerModel picker(*model, cursor);
    const TranslationLanguage spanish{"es-ES", "Spanish (Spain)", QStringLiteral("🇪🇸")};
    TranslateLanguageCell cell(picker, TranslatePickerModel::Section::allLanguages, 0, spanish);
    cell.resize(200, 56);
    const QImage image = cell.grab().toImage();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 60; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The flag's red and yellow; the cell's own colours are white, greys and blue.
            if (pixel.saturation() > 120 && (pixel.hue() < 70 || pixel.hue() > 330))
                ++coloured;
        }
    EXPECT_GT(coloured, 40) << "the flag draws without colour";
}

TEST_F(HelperToolsTest, PickerHoverSelectsOnlyAfterARealMoveAndClicksRecordTheLanguage) {
    using Section = TranslatePickerModel::Section;
    capture();
    model->togglePinnedLanguage("de");
    model->activateTranslate();
    TranslatePickerModel picker(*model, cursor);
    EXPECT_TRUE(picker.showsPinned());
    EXPECT_FALSE(picker.showsDivider()) << "no recent languages yet";
    EXPECT_EQ(model->translateSelectionSection(), Section::pinned);
    EXPECT_EQ(picker.scrollTarget(), "pinned-section");

    pointer = QPointF(10, 10);
    picker.appeared();
    const QString frenchCell = TranslatePickerModel::identity(Section::allLanguages, "fr");
    int frenchAt = 0;
    while (model->filteredLanguages().at(frenchAt).id != "fr")
        ++frenchAt;
    pointer = QPointF(11, 11);
    picker.hover(true, Section::allLanguages, frenchAt, frenchCell);
    EXPECT_FALSE(model->isMouseNavigating());
    EXPECT_TRUE(picker.showsPinButton(frenchCell, "fr")) << "hovered: its pin shows";
    EXPECT_FALSE(picker.isHighlighted(Section::allLanguages, frenchAt, frenchCell));
    pointer = QPointF(11, 12.5);
    picker.hover(true, Section::allLanguages, frenchAt, frenchCell);
    EXPECT_TRUE(model->isMouseNavigating());
    EXPECT_TRUE(picker.isHighlighted(Section::allLanguages, frenchAt, frenchCell));
    EXPECT_FALSE(picker.scrollTarget());
    // The same language in another section is another element.
    EXPECT_FALSE(
        picker.showsPinButton(TranslatePickerModel::identity(Section::recent, "fr"), "fr"));
    EXPECT_TRUE(picker.showsPinButton("grid-de", "de")) << "pinned: always";

    const TranslationLanguage french = model->filteredLanguages().at(frenchAt);
    picker.click(Section::allLanguages, frenchAt, french,
                 [this](const TranslationLanguage& l) { calls << "chose " + l.id; });
    EXPECT_EQ(calls, QStringList{"chose fr"});
    EXPECT_EQ(model->recentLanguages().value(0).id, "fr");
    EXPECT_EQ(TranslatePickerModel::pinLabel(french, false), "Pin French");
    EXPECT_EQ(TranslatePickerModel::accessibilityId(Section::recent, "fr"),
              "com.vantu.penwick.helper-wick.translate.language.fr");
}

TEST_F(HelperToolsTest, TheSaveFormsRulesDecideTheButtonTheMessageAndTheSave) {
    namespace Rules = SaveAsTemplateRules;
    model->setKeywordInUseCheck([](const QString& keyword) { return keyword == "taken"; });
    struct Case {
        const char* name;
        bool collections;
        QString title;
        QString keyword;
        bool disabled;
        std::optional<QString> message;
        bool saved;
    };
    const QString k33(33, u'k');
    const QString k32(32, u'k');
    const Case cases[] = {
        {"no collection", false, "A", "", true, "Create a collection first", false},
        {"blank name", true, "  ", "", true, std::nullopt, false},
        {"name only", true, "A", "", false, std::nullopt, true},
        {"one letter", true, "A", "k", true, "Snippet must be 2–32 lowercase letters or digits",
         false},
        {"33 letters", true, "A", k33, true, "Snippet must be 2–32 lowercase letters or digits",
         false},
        {"two letters", true, "A", "ok", false, std::nullopt, true},
        {"32 letters", true, "A", k32, false, std::nullopt, true},
        {"taken", true, "A", "taken", true, "Snippet already used by another template", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->deactivateTool();
        if (!c.collections)
            model->bindableCategories().setValue({});
        else
            model->fetchTemplates();
        capture(QStringLiteral("Body"));
        model->activateSaveAsTemplate();
        SaveAsTemplateState& state = *model->saveTemplateState();
        state.setName(c.title);
        state.setSnippetKeyword(c.keyword);
        EXPECT_EQ(Rules::isSaveDisabled(state), c.disabled);
        EXPECT_EQ(Rules::validationMessage(state), c.message);
        state.advance();
        EXPECT_EQ(state.step() == SaveAsTemplateState::kSavedStep, c.saved);
        // What the line says after Return: the form's own reason, never "Failed to save".
        const auto line = Rules::saveMessageLine(state);
        if (!c.saved) {
            EXPECT_EQ(line ? std::optional(line->text) : std::nullopt, c.message);
        }
    }

    EXPECT_EQ(SaveAsTemplateState::normalisedKeyword("Hello World-2"), "helloworld2");
    EXPECT_EQ(SaveAsTemplateState::normalisedKeyword("Ünïcode"), "ncode");
    // 201 user-perceived characters, one of them two code units: the cut keeps 200 whole ones.
    const QString name = QStringLiteral("👍") + QString(200, u'a');
    EXPECT_EQ(Rules::clampedName(name), QStringLiteral("👍") + QString(199, u'a'));
    EXPECT_EQ(Rules::clampedName(QString(200, u'a')), QString(200, u'a'));
    EXPECT_EQ(Rules::namePlaceholder(false), "Template name…");
    EXPECT_EQ(Rules::namePlaceholder(true), "Enter a template name");
    EXPECT_EQ(Rules::triggerPrefixText(defaults), ";");
    defaults.setValue("snippetTriggerPrefix", QStringLiteral("—"));
    EXPECT_EQ(Rules::triggerPrefixText(defaults), "—");
    defaults.setValue("snippetTriggerPrefix", QStringLiteral("x"));
    EXPECT_EQ(Rules::triggerPrefixText(defaults), ";");
    EXPECT_EQ(Rules::successSentence("Hi ", "Replies"), "\"Hi \" has been saved to Replies.");
}

TEST_F(HelperToolsTest, AKeywordTakenAfterItWasTypedIsCaughtAtSaveTime) {
    bool takenNow = false;
    model->setKeywordInUseCheck([&](const QString&) { return takenNow; });
    capture(QStringLiteral("Body"));
    model->activateSaveAsTemplate();
    SaveAsTemplateState& state = *model->saveTemplateState();
    state.setName(QStringLiteral("A"));
    state.setSnippetKeyword(QStringLiteral("sig"));
    EXPECT_FALSE(state.isSnippetDuplicate());
    // Another template takes the keyword meanwhile.
    takenNow = true;
    state.advance();
    EXPECT_NE(state.step(), SaveAsTemplateState::kSavedStep);
    EXPECT_TRUE(state.isSnippetDuplicate());
    EXPECT_FALSE(state.showSaveError());
    EXPECT_EQ(SaveAsTemplateRules::saveMessageLine(state)->text,
              "Snippet already used by another template");
    // Corrected, it saves.
    takenNow = false;
    state.setSnippetKeyword(QStringLiteral("sig2"));
    state.advance();
    EXPECT_EQ(state.step(), SaveAsTemplateState::kSavedStep);
}

TEST_F(HelperToolsTest, TheToolScreenTakesOverOnceConsentIsGiven) {
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{
        {config, std::make_shared<ScriptedTemplateModel>(), defaults, scheduler, scheduler, {}}};
    model->setAIService(&ai);
    capture();
    HelperToolsHost host(*controller, scheduler, cursor);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.shownScreen(), host.grid());

    controller->chooseTool(Tool::fixGrammar);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->content(), HelperWickContent::aiConsent);
    EXPECT_EQ(host.shownScreen(), nullptr) << "the search view shows the consent card";

    controller->acceptConsent();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.shownScreen(), host.fixGrammarScreen());
    EXPECT_EQ(calls, QStringList{"fix"});
    EXPECT_EQ(host.fixGrammarScreen()->frame()->card().kind, ToolScreenCard::Kind::processing);
}

// The two states an AI tool meets before its first request: with a provider set up it asks for
// consent; with none (also after a consent kept in memory) one card says AI is not set up and
// leads to the provider's settings, by its button or Return, and nothing is sent.
TEST_F(HelperToolsTest, AnAIToolAsksForConsentOrWithoutAProviderLeadsToItsSettings) {
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService configured{
        {config, std::make_shared<ScriptedTemplateModel>(), defaults, scheduler, scheduler, {}}};
    AIService unconfigured{{config,
                            std::make_shared<UnconfiguredTemplateModel>(),
                            defaults,
                            scheduler,
                            scheduler,
                            {}}};
    capture();
    // The view hands the host back when it goes, as the panel's does: the test owns it.
    auto host = std::make_unique<HelperToolsHost>(*controller, scheduler, cursor);
    HelperWickSearchView view(*controller, host.get());
    view.show();
    const auto shown = [&] {
        QStringList texts;
        for (auto* label : view.findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        for (auto* button : view.findChildren<QAbstractButton*>())
            if (button->isVisible())
                texts << button->text();
        return texts;
    };
    const auto open = [&](AIService& ai, bool consent) {
        model->setAIService(&ai);
        ai.setHasAcceptedAIConsent(consent);
        calls.clear();
        controller->chooseTool(Tool::fixGrammar);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    open(configured, false);
    ASSERT_EQ(controller->content(), HelperWickContent::aiConsent);
    EXPECT_TRUE(shown().contains(QStringLiteral("AI features need consent")))
        << shown().join(u'|').toStdString();
    EXPECT_TRUE(shown().contains(QStringLiteral("Enable && Continue")));
    EXPECT_FALSE(shown().contains(AISetupCard::title()));
    controller->declineConsent();

    for (const bool consent : {false, true}) {
        SCOPED_TRACE(consent ? "consent kept in memory" : "no consent");
        open(unconfigured, consent);
        ASSERT_EQ(controller->content(), HelperWickContent::aiConsent);
        EXPECT_TRUE(calls.isEmpty()) << "no request without a provider";
        const QStringList texts = shown();
        EXPECT_TRUE(texts.contains(AISetupCard::title())) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(AISetupCard::message()));
        EXPECT_FALSE(texts.contains(QStringLiteral("Enable && Continue")));
        EXPECT_FALSE(texts.contains(QStringLiteral("AI features need consent")));
        auto* setup = view.findChild<AISetupCard*>();
        ASSERT_TRUE(setup);
        if (consent) {
            controller->handleKey(HelperWickSearchController::Key::enter);
        } else {
            setup->openSettingsButton()->click();
        }
        EXPECT_EQ(calls, QStringList{"settings"});
        EXPECT_EQ(model->activeTool(), std::nullopt);
    }
    EXPECT_FALSE(defaults.contains(AIService::kConsentKey)) << "consent was given to no provider";
}

TEST_F(HelperToolsTest, ReturnInAFormFieldReachesTheKeyMapOnceAndTheNameIsCut) {
    capture(QStringLiteral("Body"));
    HelperToolsHost host(*controller, scheduler, cursor);
    host.show();
    model->activateSaveAsTemplate();
    QCoreApplication::processEvents();
    SaveAsTemplateForm* form = host.saveAsTemplateForm();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(host.shownScreen(), form);

    // Return on an empty name: one advance, which asks for a name.
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    EXPECT_EQ(form->nameError(), "Please enter a template name");
    QTest::keyClicks(form->nameField(), QStringLiteral("N"));
    EXPECT_TRUE(form->nameError().isEmpty()) << "the first keystroke takes the error back";
    form->nameField()->selectAll();
    QTest::keyClicks(form->nameField(), QString(201, u'n'));
    EXPECT_EQ(model->saveTemplateState()->name(), QString(200, u'n'));

    QTest::keyClicks(form->snippetField(), QStringLiteral("Hello World-2"));
    EXPECT_EQ(form->snippetField()->text(), "helloworld2");
    QTest::keyClick(form->snippetField(), Qt::Key_Return);
    ASSERT_TRUE(form->showsSuccess());
    EXPECT_EQ(calls, QStringList{}) << "one Return, one advance: the panel stays";
    // On the success card Return closes the panel.
    QTest::keyClick(&host, Qt::Key_Return);
    EXPECT_EQ(calls, QStringList{"dismiss"});
}

// A name without spaces, too long for a line, wraps on the success card instead of running past
// its edge.
TEST_F(HelperToolsTest, TheSuccessCardWrapsALongNameWithoutSpaces) {
    HelperToolsHost host(*controller, scheduler, cursor);
    openSaveForm(host);
    SaveAsTemplateForm* form = host.saveAsTemplateForm();
    const QString name(120, u'W');
    QTest::keyClicks(form->nameField(), name);
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->showsSuccess());
    EXPECT_TRUE(form->successText().contains(name));
    QWidget* sentence = nullptr;
    for (QWidget* child : form->findChildren<QWidget*>())
        if (child->isVisible() && child->accessibleName() == form->successText())
            sentence = child;
    ASSERT_TRUE(sentence);
    const int lines = sentence->height() / sentence->fontMetrics().lineSpacing();
    EXPECT_GE(lines, 3) << "the name runs on one line past the card";
    EXPECT_LE(sentence->mapTo(&host, QPoint(sentence->width(), 0)).x(), host.width());
}

// Chips never shrink below what their names need, also when they are more than the strip holds
// (it scrolls then): the chosen one in its bold type keeps its inset from its border.
TEST_F(HelperToolsTest, CollectionChipsKeepTheRoomTheirNamesNeed) {
    for (const char* name : {"Greetings", "Follow-ups", "General", "Meetings"})
        collection(QString::fromLatin1(name), 1);
    model->fetchTemplates();
    HelperToolsHost host(*controller, scheduler, cursor);
    openSaveForm(host);
    for (int chosen : {0, 1, 4}) {
        model->saveTemplateState()->setCategoryIndex(chosen);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        const auto chips = host.findChildren<SaveAsTemplateChip*>();
        ASSERT_EQ(chips.size(), 5);
        for (const SaveAsTemplateChip* chip : chips)
            EXPECT_GE(chip->width(), chip->sizeHint().width())
                << chip->objectName().toStdString() << " squeezed, chosen " << chosen;
    }
}

TEST_F(HelperToolsTest, HintCardsNameTheKeysThisDesktopUsesAndOnlyGotItCloses) {
    struct Case {
        const char* activation;
        const char* substitute;
        const char* label;
    };
    const Case cases[] = {
        {nullptr, nullptr, "Right Ctrl"},
        {"capsLock", nullptr, "Caps Lock"},
        {"fnKey", "XF86Fn", "Fn"},
        {"fnKey", "Control_R", "Right Ctrl"},
        {"somethingElse", "Alt_R", "Right Alt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        defaults.remove("dictationActivationKey");
        defaults.remove("dictationGlobeSubstituteKey");
        if (c.activation)
            defaults.setValue("dictationActivationKey", QString::fromLatin1(c.activation));
        if (c.substitute)
            defaults.setValue("dictationGlobeSubstituteKey", QString::fromLatin1(c.substitute));
        EXPECT_EQ(HintCardKeys::dictationKeyLabel(defaults), c.label);
    }

    int primary = 0;
    int closes = 0;
    QList<bool> toggles;
    const HintPresenter::Actions actions{[&] { ++primary; }, [&] { ++closes; },
                                         [&](bool on) { toggles << on; }};
    QStringList texts[2];
    int i = 0;
    for (auto hint : {HintPresenter::Hint::templates, HintPresenter::Hint::tools}) {
        HelperWickHintCard card(hint, false, actions, scheduler);
        const QString raw = HelperWickHintCard::rawValue(hint);
        EXPECT_EQ(card.objectName(), "helperwick_hint_" + raw);
        auto* gotIt = card.findChild<QPushButton*>("helperwick_hint_" + raw + "_gotit");
        ASSERT_TRUE(gotIt);
        gotIt->click();
        gotIt->click();
        for (QLabel* label : card.findChildren<QLabel*>())
            texts[i] << label->text();
        for (QWidget* widget : card.findChildren<QWidget*>())
            if (widget->accessibleName() == "Alt" || widget->accessibleName() == "Space")
                texts[i] << widget->accessibleName();
        ++i;
    }
    EXPECT_EQ(texts[0], texts[1]) << "templates and tools show the same card";
    EXPECT_TRUE(texts[0].contains("With text selected"));
    EXPECT_TRUE(texts[0].contains("Alt") && texts[0].contains("Space"));
    EXPECT_EQ(closes, 4);
    EXPECT_EQ(primary, 0) << "nothing on the card calls the primary action";

    // With no shortcut working (the desktop holds Alt+Space) the card names the tray icon it
    // points at instead of an empty key.
    HelperWickHintCard unbound(HintPresenter::Hint::templates, false, actions, scheduler,
                               HintCardKeys{{}, "Right Ctrl"});
    QStringList unboundTexts;
    for (QLabel* label : unbound.findChildren<QLabel*>())
        unboundTexts << label->text();
    EXPECT_TRUE(unboundTexts.contains("A click on Penwick's tray icon opens HelperWick"))
        << qPrintable(unboundTexts.join('|'));
    EXPECT_FALSE(unboundTexts.contains("opens HelperWick"));

    // Decided by the session, not by how Qt draws: in a Wayland session (Qt on XWayland or on
    // Wayland) the hotkey reaches no Wayland window, and the card names the desktop's shortcut
    // that opens the panel there, and who adds it.
    struct SessionCase {
        DisplaySession::Kind kind;
        bool settingsAdds;
        const char* caption;
    };
    const SessionCase sessions[] = {
        {DisplaySession::Kind::x11, true, "opens HelperWick"},
        {DisplaySession::Kind::xwayland, true,
         "Your desktop's shortcut for “penwick --toggle-helper” opens HelperWick: Settings ▸ "
         "Shortcuts adds it"},
        {DisplaySession::Kind::wayland, false,
         "Your desktop's shortcut for “penwick --toggle-helper” opens HelperWick: add one in its "
         "keyboard settings"},
    };
    for (const SessionCase& c : sessions) {
        const HintCardKeys keys = HintCardKeys::forSession(DisplaySession{c.kind}, {"Alt", "Space"},
                                                           "Caps Lock", c.settingsAdds);
        HelperWickHintCard card(HintPresenter::Hint::templates, false, actions, scheduler, keys);
        QStringList shown;
        for (QLabel* label : card.findChildren<QLabel*>())
            shown << label->text();
        for (QWidget* widget : card.findChildren<QWidget*>())
            if (widget->accessibleName() == "Alt" || widget->accessibleName() == "Space")
                shown << widget->accessibleName();
        const bool wayland = c.kind != DisplaySession::Kind::x11;
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.caption))) << qPrintable(shown.join('|'));
        EXPECT_EQ(shown.contains("Alt") && shown.contains("Space"), !wayland)
            << qPrintable(shown.join('|'));
    }

    HelperWickHintCard voice(HintPresenter::Hint::voiceDictation, true, actions, scheduler,
                             HintCardKeys{{"Alt", "Space"}, "Caps Lock"});
    EXPECT_EQ(voice.dictationKeyOpacity(), 1.0);
    voice.voiceToggle()->activate();
    EXPECT_FALSE(voice.isVoiceDictationEnabled());
    EXPECT_EQ(voice.dictationKeyOpacity(), 0.55);
    EXPECT_EQ(toggles, QList<bool>{false});
    bool sentence = false;
    for (QLabel* label : voice.findChildren<QLabel*>())
        sentence = sentence || label->text() == "Hold Caps Lock anywhere to dictate.";
    EXPECT_TRUE(sentence);
}

} // namespace
} // namespace penwick::test
