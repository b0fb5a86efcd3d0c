// The two AI tools on a real display, over an OpenAI-compatible fake on loopback, with another X
// client that puts rich text on the clipboard and reads back what the tools copied.
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "editor/core/EditorContext.h"
#include "editor/core/RichTextCodec.h"
#include "editor/view/WickTextView.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/PasteService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/ResultCopyCoordinator.h"
#include "platform/ai/EventLoopSpin.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "platform/pasteboard/QtPasteboard.h"
#include "platform/translation/FakeTranslationEngine.h"
#include "support/LogCapture.h"
#include "support/X11Pointer.h"
#include "translation/TranslationAssembly.h"
#include "translation/TranslationTestSupport.h"
#include "ui/helper/AISetupCard.h"
#include "ui/tools/RewriteToolView.h"
#include "ui/tools/ToolEditorPane.h"
#include "ui/tools/ToolLayers.h"
#include "ui/tools/ToolWidgets.h"
#include "ui/tools/TranslateToolView.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// The other X client (tests/ui/tools/ClipboardHelper.cpp).
class ClipboardClient {
public:
    ClipboardClient() {
        m_process.start(QStringLiteral(PENWICK_CLIPBOARD_HELPER), {});
        m_process.waitForStarted();
        line();
    }
    ~ClipboardClient() {
        m_process.write("quit\n");
        m_process.waitForFinished(3000);
    }
    QString ask(const QString& command) {
        m_process.write((command + u'\n').toUtf8());
        return line();
    }

private:
    QString line() {
        spinUntil([this] { return m_process.canReadLine(); });
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess m_process;
};

QString lastUserMessage(const QJsonObject& body) {
    QString text;
    for (const auto& message : body.value("messages").toArray()) {
        if (message.toObject().value("role").toString() == "user") {
            text = message.toObject().value("content").toString();
        }
    }
    return text;
}

class ToolsX11Test : public ::testing::Test {
protected:
    ToolsX11Test() {
        backend.chat.answer = [](const QJsonObject& body) {
            const QString text = lastUserMessage(body);
            if (text.startsWith("Translate this text")) {
                const auto fenced =
                    QRegularExpression("```[a-z]*\\n(.*)\\n```",
                                       QRegularExpression::DotMatchesEverythingOption)
                        .match(text);
                QString answer = fenced.captured(1);
                answer.replace("Hello", "Hola").replace("world", "mundo");
                return std::optional(FakeChatServer::completion(answer));
            }
            return std::optional(FakeChatServer::completion("Draft reply"));
        };
        translateCoordinator.setPasteService(&paste);
        rewriteCoordinator.setPasteService(&paste);
        host.resize(1120, 700);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    template <class T> T* layer() { return qobject_cast<T*>(layers.currentLayer()); }
    void click(QWidget* widget) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    QString textOf(ToolEditorPane& pane) {
        const auto snapshot = pane.context().attributedStringSnapshot();
        return snapshot ? snapshot->string() : QString();
    }
    void shot(const QString& name) {
        QDir().mkpath(QStringLiteral(PENWICK_TOOLS_SHOTS));
        host.grab().save(QStringLiteral(PENWICK_TOOLS_SHOTS "/") + name + ".png");
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    LoopbackBackend backend{LoopbackBackend::Kind::chatCompletions};
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{{config, backend.makeModel(scheduler), defaults, scheduler, scheduler, {}}};
    TranslationAssembly translation{{defaults, scheduler, std::make_shared<FakeTranslationEngine>(),
                                     std::make_shared<FakeLanguageRecognizer>()}};
    std::shared_ptr<const RichTextCodec> codec = std::make_shared<PlatformRichTextCodec>();
    QtPasteboard pasteboard;
    PasteService paste{{&pasteboard, nullptr, nullptr, codec.get(), defaultHtmlConverters(),
                        &defaults, &scheduler, nullptr, false}};
    TranslateToolCoordinator translateCoordinator;
    RewriteToolCoordinator rewriteCoordinator;
    QWidget host;
    ToolLayers& layers = *new ToolLayers({&ai, &translateCoordinator, &rewriteCoordinator,
                                          [this] { return translation.makeService(); }, &defaults,
                                          &scheduler, &scheduler, codec},
                                         &host);
    ClipboardClient other;
};

TEST_F(ToolsX11Test, TranslateAPastedParagraphAndCopyItToAnotherClient) {
    ASSERT_EQ(other.ask("sethtml <p>Hello <b>world</b>. Read the "
                        "<a href=\"https://example.com/guide\">guide</a>.</p>"),
              "ok");
    layers.openTranslate();
    auto* tool = layer<TranslateToolView>();
    ASSERT_TRUE(tool);
    // Clicked through the X server, as the user does: the program asks the other client for the
    // clipboard with the click's time, and a client refuses a request older than its own taking
    // of the clipboard (a click made inside the program carries the time of its last event).
    ASSERT_TRUE(clickOn(tool->sourcePane().pasteButton()));
    ASSERT_TRUE(waitUntil([&] { return !textOf(tool->sourcePane()).isEmpty(); }));
    EXPECT_EQ(textOf(tool->sourcePane()), "Hello world. Read the guide.");
    ASSERT_TRUE(tool->translateButton()->isEnabled());

    click(tool->translateButton());
    ASSERT_TRUE(tool->consentSheet());
    EXPECT_TRUE(tool->consentSheet()->card()->disclosure().contains("127.0.0.1"));
    shot("translate-consent");
    ToolButton* accept = tool->consentSheet()->card()->acceptButton();
    click(accept);
    click(accept);
    ASSERT_TRUE(spinUntil(
        [&] { return textOf(tool->translationPane()) == "Hola mundo. Read the guide."; }));
    EXPECT_EQ(backend.requestCount(), 1) << "one request for a double press";
    const auto translated = tool->translationPane().context().attributedStringSnapshot();
    EXPECT_TRUE(isBoldAt(*translated, translated->string().indexOf("mundo")));
    EXPECT_FALSE(tool->translationPane().context().isEditable());
    shot("translate-done");

    click(tool->copyButton());
    // The other client hears that it lost the clipboard a moment after the copy; a read before
    // that gives its own old text. (Asked from waitUntil's own loop: spinUntil's timer would ask
    // again while an answer is awaited.)
    QString read;
    EXPECT_TRUE(waitUntil([&] {
        read = other.ask("read");
        return read.endsWith("|Hola mundo. Read the guide.");
    })) << qPrintable(read);
    EXPECT_TRUE(read.contains("text/html")) << qPrintable(read);
    EXPECT_TRUE(read.contains("text/plain")) << qPrintable(read);
    EXPECT_TRUE(read.contains(QRegularExpression("<(strong|b)>mundo</(strong|b)>")))
        << qPrintable(read);
    EXPECT_TRUE(read.endsWith("|Hola mundo. Read the guide.")) << qPrintable(read);
}

// With no AI provider set up, Translate shows the one card that says so in place of the consent
// card, and Return on it closes the tool for the provider's settings: nothing is sent or agreed.
TEST_F(ToolsX11Test, WithoutAProviderTranslateLeadsToTheProviderSettings) {
    AIService unconfigured{{config,
                            std::make_shared<UnconfiguredTemplateModel>(),
                            defaults,
                            scheduler,
                            scheduler,
                            {}}};
    int settingsOpened = 0;
    ToolLayers& bare = *new ToolLayers({&unconfigured, &translateCoordinator, &rewriteCoordinator,
                                        [this] { return translation.makeService(); }, &defaults,
                                        &scheduler, &scheduler, codec, [&] { ++settingsOpened; }},
                                       &host);
    ASSERT_EQ(other.ask("sethtml <p>Hello <b>world</b>.</p>"), "ok");
    bare.openTranslate();
    auto* tool = qobject_cast<TranslateToolView*>(bare.currentLayer());
    ASSERT_TRUE(tool);
    ASSERT_TRUE(clickOn(tool->sourcePane().pasteButton()));
    ASSERT_TRUE(waitUntil([&] { return !textOf(tool->sourcePane()).isEmpty(); }));

    click(tool->translateButton());
    ASSERT_TRUE(tool->consentSheet());
    EXPECT_FALSE(tool->consentSheet()->card()) << "no consent to a provider that is not there";
    AISetupCard* setup = tool->consentSheet()->setupCard();
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->isVisible());
    ASSERT_TRUE(waitUntil([&] { return setup->hasFocus(); })) << "the card has not the focus";
    shot("translate-no-provider");
    const QPointer<TranslateToolView> watched(tool);
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] { return settingsOpened == 1 && !watched; }))
        << "opened " << settingsOpened << ", tool still up " << bool(watched);
    EXPECT_EQ(backend.requestCount(), 0);
    EXPECT_FALSE(defaults.contains(AIService::kConsentKey));
}

// The tools cover the window with their backdrop: Tab and Shift+Tab go round the tool's own
// controls, never to one of the window's under it, where the next key would act unseen.
TEST_F(ToolsX11Test, TabStaysInsideTheToolOverTheWindow) {
    auto* under = new QLineEdit(&host);
    under->setObjectName(QStringLiteral("under_the_tool"));
    under->show();
    host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return host.isActiveWindow(); }));
    for (auto open : {&ToolLayers::openTranslate, &ToolLayers::openRewrite}) {
        (layers.*open)();
        QWidget* tool = layers.currentLayer();
        ASSERT_TRUE(tool);
        const auto inside = [tool](const QWidget* w) {
            return w && (w == tool || tool->isAncestorOf(w));
        };
        ASSERT_TRUE(waitUntil([&] { return inside(QApplication::focusWidget()); }));
        // From each of the tool's controls one step either way (an editable pane keeps Tab as
        // typing; the read-only translation pane passes it on, to the window's next control).
        QList<QWidget*> controls = tool->findChildren<QWidget*>();
        controls.prepend(tool); // where the focus is as the tool opens
        for (QWidget* control : controls) {
            if (!control->isVisible() || !control->isEnabled() ||
                !(control->focusPolicy() & Qt::TabFocus)) {
                continue;
            }
            for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
                control->setFocus(Qt::OtherFocusReason);
                ASSERT_TRUE(waitUntil([&] { return control->hasFocus(); }));
                QTest::keyClick(control, Qt::Key_Tab, modifier);
                QWidget* focused = QApplication::focusWidget();
                ASSERT_TRUE(inside(focused))
                    << tool->metaObject()->className() << " from "
                    << control->metaObject()->className() << " "
                    << control->objectName().toStdString() << " reached "
                    << (focused ? focused->objectName().toStdString() : std::string("nothing"));
            }
        }
        layers.closeLayer();
    }
}

TEST_F(ToolsX11Test, ReplyWithAIGeneratesCopiesAndClearOutrunsASlowAnswer) {
    ai.acceptConsent();
    ASSERT_EQ(other.ask("sethtml <p>My order never arrived!</p>"), "ok");
    layers.openRewrite();
    auto* tool = layer<RewriteToolView>();
    ASSERT_TRUE(tool);
    ASSERT_TRUE(clickOn(tool->sourcePane().pasteButton()));
    ASSERT_TRUE(waitUntil([&] { return !textOf(tool->sourcePane()).isEmpty(); }));
    click(tool->generateButton());
    ASSERT_TRUE(spinUntil([&] { return textOf(tool->resultPane()) == "Draft reply"; }));
    shot("rewrite-done");
    click(tool->copyButton());
    EXPECT_TRUE(waitUntil([&] { return other.ask("read").endsWith("|Draft reply"); }));

    scheduler.advanceSeconds(3);
    backend.answerSlowly();
    click(tool->regenerateButton());
    ASSERT_TRUE(spinUntil([&] { return backend.requestCount() == 2; }));
    click(tool->sourcePane().clearButton());
    backend.release("Late reply");
    ASSERT_TRUE(spinUntil([&] { return !ai.isRequestRunning(); }));
    EXPECT_EQ(textOf(tool->resultPane()), "");
    EXPECT_EQ(tool->model().replyStatus().kind, ReplyStatus::Kind::idle);
    shot("rewrite-cleared");
}

// In the main window at its default size every scenario and polish pill can be seen and clicked:
// none is cut off past the row's end.
TEST_F(ToolsX11Test, EveryRewritePillShowsInTheDefaultWindow) {
    layers.openRewrite();
    auto* tool = layer<RewriteToolView>();
    ASSERT_TRUE(tool);
    for (RewriteCategory category : allRewriteCategories()) {
        tool->model().selectCategory(category);
        QCoreApplication::processEvents();
        for (RewriteSubtool subtool : RewriteSubtools::all()) {
            if (RewriteSubtools::category(subtool) != category)
                continue;
            ToolButton* pill = tool->subtoolPill(subtool);
            ASSERT_TRUE(pill->isVisible());
            EXPECT_EQ(pill->visibleRegion().boundingRect(), pill->rect())
                << pill->text().toStdString() << " is cut off";
        }
        shot(QStringLiteral("rewrite-pills-") + rawValue(category));
    }
}

} // namespace
