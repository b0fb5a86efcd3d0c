// The helper panel's tools on a real X server with a window manager (Xvfb + openbox): another
// program's field holds the selection, the hotkey opens the panel over it, and the tools grid,
// the fix-grammar and translate screens and the save-as-template form run against a loopback
// AI backend, putting their results back into that program.
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "ai/AITranslation.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/CrossApplicationPlatform.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/PWHotkeyManager.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "helper/HelperTestSupport.h"
#include "helper/HelperWickCoordinator.h"
#include "kit/PWSearchField.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "platform/translation/FakeTranslationEngine.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "support/CrossAppTestUtil.h"
#include "support/X11WindowManager.h"
#include "translation/TranslationAssembly.h"
#include "translation/TranslationService.h"
#include "ui/helper/AISetupCard.h"
#include "ui/helper/HelperToolFrame.h"
#include "ui/helper/HelperToolWidgets.h"
#include "ui/helper/HelperToolsGrid.h"
#include "ui/helper/HelperToolsHost.h"
#include "ui/helper/HelperWickPanel.h"
#include "ui/helper/HelperWickSearchView.h"
#include "ui/helper/SaveAsTemplateForm.h"
#include "ui/helper/TranslateScreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace penwick;
using test::FakeChatServer;
using test::LoopbackBackend;
using test::OtherApplication;
using test::waitUntil;
using test::xdotool;

namespace {

// Presses and releases `keys` through XTEST in one request batch and returns once they sit in
// this program's queue unread: the panel takes them in one batch of X events, as it does a quick
// typist's on a busy machine.
void typeInOneBatch(std::initializer_list<KeySym> keys) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    for (const KeySym key : keys) {
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    XSync(display, False);
    XCloseDisplay(display);
    // The server sent the keys before it answers this, on the program's own connection.
    xcb_connection_t* own =
        qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
}

QString lastUserMessage(const QJsonObject& body) {
    QString text;
    for (const auto& message : body.value("messages").toArray())
        if (message.toObject().value("role").toString() == "user")
            text = message.toObject().value("content").toString();
    return text;
}

class HelperToolsX11Test : public test::WindowManagedSuite<test::HelperTest> {
protected:
    void SetUp() override {
        ASSERT_TRUE(windowManager().isRunning()) << "openbox did not start";
        // "Hello world" comes back in Spanish; anything else is a grammar fix.
        backend.chat.answer = [](const QJsonObject& body) {
            if (lastUserMessage(body).contains("Hello world"))
                return std::optional(FakeChatServer::completion("Hola mundo"));
            return std::optional(FakeChatServer::completion("I have an apple."));
        };
        ai.acceptConsent();
        session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput()) << session.name().toStdString();
        platform = CrossApplicationPlatform::create(session, realTime);
        services = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, realTime, codec, defaultHtmlConverters(), nullptr}));
        replies = collection("Replies", 0);
        add(replies, "Greeting", {.usageCount = 1, .body = "Hello there"});
        model = makeViewModel();
        model->setAIService(&ai);

        HelperWickCoordinator::Collaborators c{
            platform.frontmost.get(),
            QCoreApplication::applicationPid(),
            realTime,
            defaults,
            notifications,
            [this](HelperWickViewModel& vm, const HelperWickCoordinator::PanelCallbacks& calls) {
                panel = new HelperWickPanel(vm, calls,
                                            {realTime, Log::Category::helperWick,
                                             PWFloatingPanelBase::Focus::takesFocus,
                                             platform.frontmost.get()});
                return HelperWickCoordinator::PanelParts{std::unique_ptr<QObject>(panel.data()),
                                                         &panel->controller()};
            },
            nullptr,
            [this] { return platform.allowsCrossApplicationInput(); },
            {},
            {},
            {}};
        coordinator =
            std::make_unique<HelperWickCoordinator>(std::move(c), services->hotkeyManager.get());
        coordinator->setViewModel(model.get());
        coordinator->pasteService = services->pasteService.get();
        TextCaptureService* capture = services->textCapture.get();
        coordinator->textCapture = [capture](auto front) {
            return capture->captureSelectedText(front, false);
        };
        AIService* service = &ai;
        coordinator->grammarFix = [service](AttributedText text) -> Task<AttributedText> {
            const TranslationResult result =
                co_await service->generateOnMainActor(std::move(text), std::nullopt);
            co_return result.attributedString;
        };
        // The panel's part of translating is the AI request; the translation service's marker
        // plumbing has suites of its own.
        TranslationAssembly* assembly = &translation;
        coordinator->translation =
            [service, assembly](AttributedText text, QString language) -> Task<TranslationResult> {
            std::unique_ptr<TranslationService> worker = assembly->makeService();
            // Built outside the co_await: g++ 12 destroys temporaries of a co_await expression
            // twice, which would drop a reference to the captured text.
            Task<> translating = translateWithAI(
                *worker, TranslationSource{std::move(text), std::nullopt}, language, *service);
            co_await translating;
            if (const auto& result = worker->lastResult();
                result && worker->status().kind == TranslationStatus::Kind::completed)
                co_return *result;
            throw Error(QStringLiteral("com.penwick.translation"), -1,
                        QStringLiteral("Translation produced no result"));
        };
        services->hotkeyManager->start();
    }

    void TearDown() override {
        // A paste still settling ends before the services go: its wait is on the fixture's
        // scheduler, whose timers go with it.
        if (services) {
            EXPECT_TRUE(waitUntil([&] { return !services->pasteService->pasteTarget(); }))
                << "a paste did not end";
        }
        if (coordinator)
            coordinator->stop();
        coordinator.reset();
    }

    void focusHelper(OtherApplication& helper, const QString& text, int from, int to) {
        ASSERT_NE(helper.windowId(), 0u);
        ASSERT_TRUE(test::bringToFront(*platform.frontmost, quint32(helper.windowId()),
                                       helper.processId()));
        ASSERT_EQ(helper.ask("set " + text), "ok");
        ASSERT_EQ(helper.ask(QStringLiteral("select %1 %2").arg(from).arg(to)), "ok");
    }

    void openWithHotkey() {
        ASSERT_EQ(xdotool({"key", "alt+space"}), 0);
        ASSERT_TRUE(waitUntil([&] {
            return panel && panel->isVisible() && panel->isActiveWindow() &&
                   !coordinator->isShowing() && host() && host()->grid()->isVisible() &&
                   host()->grid()->cards().size() == 4;
        })) << "the panel did not open on its tools grid: visible "
            << (panel && panel->isVisible()) << " active " << (panel && panel->isActiveWindow())
            << " grid " << (host() && host()->grid()->isVisible()) << " cards "
            << (host() ? host()->grid()->cards().size() : 0) << "\n"
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    HelperToolsHost* host() const { return panel ? panel->toolsHost() : nullptr; }

    // The first arrow selects Translate, the next Fix Grammar; Return opens it.
    void openFixGrammarWithKeys() {
        ASSERT_EQ(xdotool({"key", "Right"}), 0);
        ASSERT_EQ(xdotool({"key", "Right"}), 0);
        ASSERT_TRUE(waitUntil([&] { return model->selectedToolFlatIndex() == 1; }));
        ASSERT_EQ(xdotool({"key", "Return"}), 0);
    }

    // Opens the panel over a selection, moves to `tool`'s card with the arrows, and presses Return
    // and types "spa" in one batch, as a quick typist does.
    void typeAsToolOpens(HelperWickToolType tool) {
        helper =
            std::make_unique<OtherApplication>(PENWICK_TEXT_FIELD_HELPER, QStringList{"--line"});
        ASSERT_NO_FATAL_FAILURE(focusHelper(*helper, "Hello world", 0, 11));
        ASSERT_NO_FATAL_FAILURE(openWithHotkey());
        // Right along the first row of three cards, then Down to the second.
        for (int i = 0; i < 5 && model->selectedTool() != tool; ++i) {
            const int before = model->selectedToolFlatIndex();
            const bool rowEnd =
                before % HelperWickViewModel::kToolColumns == HelperWickViewModel::kToolColumns - 1;
            ASSERT_EQ(xdotool({"key", rowEnd ? "Down" : "Right"}), 0);
            ASSERT_TRUE(waitUntil([&] { return model->selectedToolFlatIndex() != before; }));
        }
        ASSERT_EQ(model->selectedTool(), std::optional(tool));
        ASSERT_NO_FATAL_FAILURE(typeInOneBatch({XK_Return, XK_s, XK_p, XK_a}));
    }

    // Clicks the middle of `widget` with the pointer once its window is at rest.
    void click(QWidget* widget) {
        QString why;
        const std::optional<QPoint> centre = test::settledCentre(widget, &why);
        ASSERT_TRUE(centre) << "not at rest: " << why.toStdString();
        ASSERT_EQ(
            xdotool({"mousemove", QString::number(centre->x()), QString::number(centre->y())}), 0);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
    }

    void shot(const QString& name) {
        QDir().mkpath(PENWICK_HELPER_SCREENS);
        waitUntil([] { return false; }, 60);
        panel->grab().save(QStringLiteral(PENWICK_HELPER_SCREENS "/") + name + ".png");
    }

    QtScheduler realTime;
    LoopbackBackend backend{LoopbackBackend::Kind::chatCompletions};
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), realTime};
    SystemClock clock;
    AIService ai{{config, backend.makeModel(realTime), defaults, realTime, clock, {}}};
    DisplaySession session;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    TranslationAssembly translation{{defaults, realTime, std::make_shared<FakeTranslationEngine>(),
                                     std::make_shared<FakeLanguageRecognizer>()}};
    std::shared_ptr<TemplateCategory> replies;
    std::unique_ptr<HelperWickViewModel> model;
    std::unique_ptr<HelperWickCoordinator> coordinator;
    QPointer<HelperWickPanel> panel;
    std::unique_ptr<OtherApplication> helper;
};

TEST_F(HelperToolsX11Test, FixGrammarCopyOnlyLeavesTheFixOnTheClipboardAndClosesSoonAfter) {
    defaults.setValue("grammarFixPasteBehavior", QStringLiteral("copy_only"));
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "i has a apple", 0, 13));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    shot("tools-grid");

    backend.answerSlowly();
    ASSERT_NO_FATAL_FAILURE(click(host()->grid()->card(HelperWickToolType::fixGrammar)));
    FixGrammarScreen* screen = host()->fixGrammarScreen();
    ASSERT_TRUE(waitUntil(
        [&] { return screen->isVisible() && screen->frame()->processingCard()->isVisible(); }));
    EXPECT_EQ(screen->frame()->shownMessage(), "Fixing grammar...");
    shot("fix-grammar-processing");

    backend.release("I have an apple.");
    ASSERT_TRUE(waitUntil([&] { return screen->frame()->doneCard()->isVisible(); }));
    QElapsedTimer sinceDone;
    sinceDone.start();
    EXPECT_EQ(screen->frame()->shownMessage(), "Copied to clipboard");
    shot("fix-grammar-copied");
    EXPECT_TRUE(waitUntil([&] {
        return helper.ask("clipboard").section('|', 1) == "I have an apple.";
    })) << helper.ask("clipboard").toStdString();
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
    EXPECT_GE(sinceDone.elapsed(), 450);
    EXPECT_LE(sinceDone.elapsed(), 1500);
    // Copy only: the selection in the other program is untouched.
    EXPECT_EQ(helper.ask("text"), "text i has a apple");
}

TEST_F(HelperToolsX11Test, FixGrammarAutoReplaceReplacesTheSelectionAndGivesTheClipboardBack) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_EQ(helper.ask("copy earlier"), "ok");
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "i has a apple", 0, 13));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());

    ASSERT_NO_FATAL_FAILURE(openFixGrammarWithKeys());
    FixGrammarScreen* screen = host()->fixGrammarScreen();
    ASSERT_TRUE(waitUntil([&] { return screen->frame()->doneCard()->isVisible(); }));
    EXPECT_EQ(screen->frame()->shownMessage(), "Grammar fixed!");
    shot("fix-grammar-done");

    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text I have an apple."; }))
        << helper.ask("text").toStdString();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(waitUntil([&] { return helper.ask("clipboard").section('|', 1) == "earlier"; }))
        << helper.ask("clipboard").toStdString();
}

TEST_F(HelperToolsX11Test, TranslateToSpanishByTypingSpaAndReturnPastesIntoTheOtherProgram) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "Hello world", 0, 11));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());

    // The first arrow selects the first card (Translate), Return opens it.
    ASSERT_EQ(xdotool({"key", "Right"}), 0);
    ASSERT_TRUE(waitUntil([&] { return model->selectedToolFlatIndex() == 0; }));
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    TranslateScreen* screen = host()->translateScreen();
    ASSERT_TRUE(waitUntil([&] {
        return screen->isVisible() && screen->searchField()->lineEdit()->hasFocus();
    })) << "the language search did not take the focus";
    shot("translate-picker");

    ASSERT_EQ(xdotool({"type", "--delay", "40", "spa"}), 0);
    ASSERT_TRUE(waitUntil([&] { return model->translateSearchText() == "spa"; }));
    ASSERT_EQ(model->filteredLanguages().size(), 2);
    shot("translate-picker-spa");
    ASSERT_EQ(xdotool({"key", "Return"}), 0);

    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text Hola mundo"; }))
        << helper.ask("text").toStdString();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(model->recentLanguages().value(0).id, "es-419");
}

TEST_F(HelperToolsX11Test, SaveAsTemplateWithAKeywordShowsTheSuccessCard) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "See you at the meeting tomorrow.", 0, 32));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());

    ASSERT_NO_FATAL_FAILURE(click(host()->grid()->card(HelperWickToolType::saveAsTemplate)));
    SaveAsTemplateForm* form = host()->saveAsTemplateForm();
    ASSERT_TRUE(waitUntil([&] { return form->isVisible() && form->nameField()->hasFocus(); }))
        << "the name field did not take the focus";
    // Return on an empty name: the form says what is missing.
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !form->nameError().isEmpty(); }));
    ASSERT_EQ(xdotool({"type", "--delay", "30", "Meeting"}), 0);
    ASSERT_TRUE(waitUntil([&] { return form->nameField()->text() == "Meeting"; }));
    EXPECT_TRUE(form->nameError().isEmpty());
    ASSERT_EQ(xdotool({"key", "Tab"}), 0);
    ASSERT_TRUE(waitUntil([&] { return form->snippetField()->hasFocus(); }));
    ASSERT_EQ(xdotool({"type", "--delay", "30", "See You-2"}), 0);
    ASSERT_TRUE(waitUntil([&] { return form->snippetField()->text() == "seeyou2"; }))
        << form->snippetField()->text().toStdString();
    shot("save-as-template-form");
    ASSERT_EQ(xdotool({"key", "Return"}), 0);

    ASSERT_TRUE(waitUntil([&] { return form->showsSuccess(); }));
    EXPECT_EQ(form->successText(), "\"Meeting\" has been saved to Replies.");
    shot("save-as-template-success");
    std::shared_ptr<Template> saved;
    for (const auto& item : replies->sortedTemplates())
        if (item->title() == "Meeting")
            saved = item;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->snippetKeyword(), std::optional<QString>("seeyou2"));
    EXPECT_EQ(saved->body(), "See you at the meeting tomorrow.");

    // Return on the success card closes the panel.
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
}

// Ctrl+S, as Settings' Shortcuts tab says: over the other program's selection it opens the form
// on the search field's focus, and on the form it saves.
TEST_F(HelperToolsX11Test, CtrlSOpensTheSaveFormOverTheSelectionAndCtrlSSavesIt) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "See you at the meeting tomorrow.", 0, 32));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    ASSERT_TRUE(panel->searchField()->hasFocus());

    ASSERT_EQ(xdotool({"key", "ctrl+s"}), 0);
    SaveAsTemplateForm* form = host()->saveAsTemplateForm();
    ASSERT_TRUE(waitUntil([&] { return form->isVisible() && form->nameField()->hasFocus(); }))
        << "Ctrl+S did not open the form";
    ASSERT_EQ(xdotool({"type", "--delay", "30", "Tomorrow"}), 0);
    ASSERT_TRUE(waitUntil([&] { return form->nameField()->text() == "Tomorrow"; }));
    ASSERT_EQ(xdotool({"key", "ctrl+s"}), 0);
    ASSERT_TRUE(waitUntil([&] { return form->showsSuccess(); })) << "Ctrl+S did not save";
    std::shared_ptr<Template> saved;
    for (const auto& item : replies->sortedTemplates())
        if (item->title() == "Tomorrow")
            saved = item;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->body(), "See you at the meeting tomorrow.");

    EXPECT_EQ(replies->sortedTemplates().size(), 2);
    // The keys went to the panel, not to the program under it.
    EXPECT_EQ(helper.ask("text"), "text See you at the meeting tomorrow.");
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
}

// With no AI provider set up, Fix Grammar chosen with the keys shows the one card that says so,
// and Return on it closes the panel for Settings ▸ Tools ▸ AI provider; nothing is sent.
TEST_F(HelperToolsX11Test, WithoutAProviderAnAIToolLeadsToTheProviderSettings) {
    AIService unconfigured{
        {config, std::make_shared<UnconfiguredTemplateModel>(), defaults, realTime, clock, {}}};
    model->setAIService(&unconfigured);
    QVariantList asked;
    const ObserverHandle settings =
        notifications.observe(HelperWickCoordinator::OpenSettingsNotification,
                              [&](const QVariant& object) { asked << object; });
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_NO_FATAL_FAILURE(focusHelper(helper, "i has a apple", 0, 13));
    ASSERT_NO_FATAL_FAILURE(openWithHotkey());
    ASSERT_NO_FATAL_FAILURE(openFixGrammarWithKeys());
    AISetupCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = panel->findChild<AISetupCard*>();
        return card && card->isVisible();
    })) << "no set-up card";
    EXPECT_FALSE(panel->findChild<QWidget*>("com.vantu.penwick.helper-wick.ai-consent"));
    shot("no-ai-provider");
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible() && !asked.isEmpty(); }))
        << "panel visible " << panel->isVisible();
    EXPECT_EQ(asked, QVariantList{QStringLiteral("tools/aiProvider")});
    EXPECT_EQ(backend.requestCount(), 0);
    EXPECT_EQ(helper.ask("text"), "text i has a apple");
}

// A user who types at once after choosing a tool loses no key: what follows the Return that
// opens the screen lands in its field, with no pause between them.
TEST_F(HelperToolsX11Test, KeysTypedAsTheTranslateScreenOpensReachItsSearch) {
    ASSERT_NO_FATAL_FAILURE(typeAsToolOpens(HelperWickToolType::translate));
    QLineEdit* search = host()->translateScreen()->searchField()->lineEdit();
    EXPECT_TRUE(waitUntil([&] { return search->text() == "spa"; }, 1500))
        << "the field holds \"" << search->text().toStdString() << "\"";
    EXPECT_TRUE(search->hasFocus());
}

TEST_F(HelperToolsX11Test, KeysTypedAsTheSaveFormOpensReachItsName) {
    ASSERT_NO_FATAL_FAILURE(typeAsToolOpens(HelperWickToolType::saveAsTemplate));
    QLineEdit* name = host()->saveAsTemplateForm()->nameField();
    EXPECT_TRUE(waitUntil([&] { return name->text() == "spa"; }, 1500))
        << "the field holds \"" << name->text().toStdString() << "\"";
    EXPECT_TRUE(name->hasFocus());
}

} // namespace
