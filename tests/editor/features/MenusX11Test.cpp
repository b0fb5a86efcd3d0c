// The menus in a real editor window under X: keys and clicks arrive through the X server (XTEST,
// sent to whichever window has the input focus), so these tests also prove that the editor keeps
// the focus while the slash panel and the bubble menu show. Screenshots of each step are written
// to $PENWICK_SHOTS_DIR when it is set.
#include "editor/extensions/EditorExtensions.h"
#include "editor/features/EditorFeatures.h"
#include "editor/features/SlashCommandExtension.h"
#include "editor/view/EditorViewAssembly.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "platform/log/SystemLog.h"
#include "support/X11TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

using test::waitUntil;
using test::xdotool;

EditorExtensionList fullWithSlash(const EditorCollaborators& collaborators) {
    ExtensionCatalogue catalogue = editorExtensionCatalogue(collaborators);
    registerEditorFeatures(catalogue, collaborators);
    EditorExtensionList extensions = catalogue.fullPreset();
    extensions.append(std::make_shared<SlashCommandExtension>());
    return extensions;
}

class MenusX11 : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        SystemLog::shared().setEchoEnabled(false);
        ASSERT_NO_FATAL_FAILURE(open());
    }
    // A new editor window at `frame`, with the keyboard focus.
    void open(const QRect& frame = QRect(200, 150, 640, 420)) {
        editor.reset();
        editor = std::make_unique<EditorViewAssembly>(collaborators, fullWithSlash(collaborators));
        view().setGeometry(frame);
        view().show();
        view().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
        ASSERT_TRUE(waitUntil([&] {
            view().setFocus();
            return view().hasFocus();
        }));
    }
    void TearDown() override { editor.reset(); }

    WickTextView& view() { return editor->view(); }
    EditorMenuHost& menus() { return editor->menus(); }
    QString text() { return view().storage().string(); }
    // Keys through XTEST to the focused window, not to a named one.
    int type(const QString& keys) { return xdotool({"type", "--delay", "40", "--", keys}); }
    int key(const QString& name) { return xdotool({"key", "--delay", "40", name}); }
    bool editorHasFocus() {
        return view().hasFocus() && QGuiApplication::focusWindow() == view().windowHandle();
    }
    QRect caretRect() {
        const qsizetype caret = view().storage().selectedRange().location;
        return view().firstRect({caret, 0}).value_or(QRectF()).toRect();
    }
    void shoot(const QString& name) {
        const QString folder = qEnvironmentVariable("PENWICK_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // Let the windows paint before the screen is read.
        waitUntil([] { return false; }, 300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + '/' + name + ".png");
    }

    EditorCollaborators collaborators{QtScheduler::main(), SystemClock::instance(), nullptr};
    std::unique_ptr<EditorViewAssembly> editor;
};

TEST_F(MenusX11, SlashOpensThePanelAtTheCaretAndReturnRunsTheChosenCommand) {
    ASSERT_EQ(type("Intro"), 0);
    ASSERT_EQ(key("Return"), 0);
    ASSERT_EQ(type("Title"), 0);
    ASSERT_EQ(key("Home"), 0);
    ASSERT_EQ(type("/"), 0);
    SlashCommandPanel& panel = menus().slashPanel();
    ASSERT_TRUE(waitUntil([&] { return panel.isShown(); }));
    ASSERT_TRUE(waitUntil([&] { return panel.window()->windowHandle()->isExposed(); }));

    // Hanging 4 px below the caret, at its left edge, as the X server placed it.
    const QRect caret = caretRect();
    const QRect placed = panel.window()->frameGeometry();
    EXPECT_NEAR(placed.left(), caret.left(), 2);
    EXPECT_NEAR(placed.top(), caret.bottom() + 1 + 4, 2);
    EXPECT_TRUE(editorHasFocus()) << "the panel took the focus";
    shoot("slash-panel");

    ASSERT_EQ(type("hea"), 0);
    ASSERT_TRUE(waitUntil([&] { return panel.model().query() == "hea"; }));
    EXPECT_EQ(panel.model().items().size(), 3);
    EXPECT_NEAR(panel.window()->frameGeometry().left(), caretRect().left(), 2)
        << "the panel follows the caret";
    ASSERT_EQ(key("Down"), 0);
    ASSERT_TRUE(waitUntil([&] { return panel.model().selectedIndex() == 1; }));
    EXPECT_EQ(text(), "Intro\n/heaTitle");
    EXPECT_EQ(view().storage().selectedRange(), TextRange(10, 0))
        << "Down moved the highlight, not the caret";
    shoot("slash-panel-filtered");

    ASSERT_EQ(key("Return"), 0);
    ASSERT_TRUE(waitUntil([&] { return text() == "Intro\nTitle"; })) << text().toStdString();
    EXPECT_FALSE(panel.isShown());
    EXPECT_TRUE(editorHasFocus());
    EXPECT_EQ(view().storage().attribute(TextKey::Heading, 7), 2) << "Heading 2 was chosen";
    EXPECT_FALSE(view().storage().attribute(TextKey::Heading, 2).isValid());
    ASSERT_EQ(key("End"), 0);
    ASSERT_EQ(type("!"), 0);
    ASSERT_TRUE(waitUntil([&] { return text() == "Intro\nTitle!"; })) << text().toStdString();
    shoot("slash-heading");
}

// A block command chosen in the empty last paragraph (of an empty document, or after a Return)
// shapes that paragraph and the text typed into it.
TEST_F(MenusX11, SlashBlockCommandsWorkInTheEmptyLastParagraph) {
    const struct {
        QString before, query, expected;
        QString key;
        QVariant value;
    } cases[] = {
        {"", "hea", "Title\n", TextKey::Heading, 1},
        {"Intro", "quo", "Intro\nTitle\n", TextKey::BlockQuote, true},
        {"Intro", "bul", "Intro\n\u2022 Title", TextKey::ListType, "bullet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        ASSERT_NO_FATAL_FAILURE(open());
        if (!c.before.isEmpty()) {
            ASSERT_EQ(type(c.before), 0);
            ASSERT_EQ(key("Return"), 0);
        }
        ASSERT_EQ(type("/" + c.query), 0);
        SlashCommandPanel& panel = menus().slashPanel();
        ASSERT_TRUE(waitUntil([&] { return panel.isShown() && panel.model().query() == c.query; }));
        ASSERT_EQ(key("Return"), 0);
        ASSERT_TRUE(waitUntil([&] { return !panel.isShown(); }));
        ASSERT_EQ(type("Title"), 0);
        ASSERT_TRUE(waitUntil([&] { return text() == c.expected; })) << text().toStdString();
        const qsizetype start = c.expected.indexOf("Title");
        EXPECT_EQ(view().storage().attribute(c.key, start), c.value);
        EXPECT_EQ(view().storage().attribute(c.key, start + 4), c.value);
        if (!c.before.isEmpty()) {
            EXPECT_FALSE(view().storage().attribute(c.key, 0).isValid());
        }
    }
    shoot("slash-last-paragraph");
}

// An editor in the bottom right corner of the screen: the panel goes above the caret and is
// pulled in from the right edge, whole on the screen, as the X server placed it.
TEST_F(MenusX11, TheSlashPanelStaysOnTheScreenInItsBottomRightCorner) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_NO_FATAL_FAILURE(open(QRect(area.right() - 160, area.bottom() - 110, 150, 100)));
    ASSERT_EQ(type("/"), 0);
    SlashCommandPanel& panel = menus().slashPanel();
    ASSERT_TRUE(waitUntil([&] { return panel.isShown(); }));
    ASSERT_TRUE(waitUntil([&] { return panel.window()->windowHandle()->isExposed(); }));
    const auto expectOnScreenAboveTheCaret = [&] {
        const QRect placed = panel.window()->frameGeometry();
        const QRect caret = caretRect();
        EXPECT_TRUE(area.contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        EXPECT_NEAR(placed.bottom() + 1 + 4, caret.top(), 2) << "4 px above the caret";
        EXPECT_NEAR(placed.right(), area.right(), 2) << "pulled in from the right edge";
    };
    expectOnScreenAboveTheCaret();
    EXPECT_TRUE(editorHasFocus());
    shoot("slash-panel-corner");

    ASSERT_EQ(type("hea"), 0);
    ASSERT_TRUE(waitUntil([&] { return panel.model().items().size() == 3; }));
    ASSERT_TRUE(waitUntil([&] {
        return panel.window()->frameGeometry().bottom() + 5 >= caretRect().top() - 2;
    })) << "a shorter list still ends just above the caret";
    expectOnScreenAboveTheCaret();
}

TEST_F(MenusX11, SelectingTextShowsTheBubbleMenuAndItsBoldButtonBolds) {
    ASSERT_EQ(type("make this bold"), 0);
    ASSERT_TRUE(waitUntil([&] { return text() == "make this bold"; }));
    ASSERT_EQ(key("shift+ctrl+Left"), 0);
    ASSERT_TRUE(waitUntil([&] { return view().storage().selectedRange() == TextRange(10, 4); }));

    ASSERT_TRUE(
        waitUntil([&] { return menus().bubbleMenu() && menus().bubbleMenu()->isVisible(); }));
    BubbleMenuView* bubble = menus().bubbleMenu();
    ASSERT_TRUE(waitUntil([&] { return bubble->windowHandle()->isExposed(); }));
    const QRect selection = view().firstRect({10, 4})->toRect();
    EXPECT_NEAR(bubble->frameGeometry().center().x(), selection.center().x(), 2);
    // The first line has no room above it inside the text: the menu goes below the selection.
    EXPECT_GT(bubble->frameGeometry().top(), selection.bottom()) << "below the selection";
    EXPECT_TRUE(editorHasFocus());
    shoot("bubble-menu");

    QToolButton* bold = bubble->button("toggleBold");
    ASSERT_TRUE(bold);
    const QPoint target = bold->mapToGlobal(bold->rect().center());
    ASSERT_EQ(xdotool({"mousemove", "--sync", QString::number(target.x()),
                       QString::number(target.y()), "click", "1"}),
              0);
    ASSERT_TRUE(waitUntil([&] {
        return TextAttr::font(view().storage().attributesAt(11)).value_or(TextFont()).isBold();
    }));
    EXPECT_FALSE(TextAttr::font(view().storage().attributesAt(2)).value_or(TextFont()).isBold());
    EXPECT_TRUE(bold->isChecked());
    EXPECT_EQ(view().storage().selectedRange(), TextRange(10, 4));
    EXPECT_TRUE(editorHasFocus()) << "the click left the focus in the text";
    EXPECT_TRUE(bubble->isVisible());
    shoot("bubble-menu-bold");

    // Typing goes on into the editor, over the selection.
    ASSERT_EQ(type("!"), 0);
    ASSERT_TRUE(waitUntil([&] { return text() == "make this !"; })) << text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !bubble->isVisible(); }));
}

// A new editor types in its default style, so Ctrl+B and Ctrl+I have a font to change.
TEST_F(MenusX11, CtrlBAndCtrlIChangeTextTypedIntoANewEditor) {
    ASSERT_EQ(type("plain bold"), 0);
    ASSERT_TRUE(waitUntil([&] { return text() == "plain bold"; }));
    EXPECT_EQ(TextAttr::font(view().storage().attributesAt(0)), EditorContext::defaultFont());
    ASSERT_EQ(key("shift+ctrl+Left"), 0);
    ASSERT_TRUE(waitUntil([&] { return view().storage().selectedRange() == TextRange(6, 4); }));
    ASSERT_EQ(key("ctrl+b"), 0);
    const auto boldAt = [&](qsizetype i) {
        return TextAttr::font(view().storage().attributesAt(i)).value_or(TextFont()).isBold();
    };
    ASSERT_TRUE(waitUntil([&] { return boldAt(6) && boldAt(9); }));
    EXPECT_FALSE(boldAt(5));
    ASSERT_EQ(key("ctrl+b"), 0);
    ASSERT_TRUE(waitUntil([&] { return !boldAt(6) && !boldAt(9); })) << "a second Ctrl+B unbolds";
    ASSERT_EQ(key("ctrl+i"), 0);
    ASSERT_TRUE(waitUntil([&] {
        return TextAttr::font(view().storage().attributesAt(6)).value_or(TextFont()).italic;
    })) << "Ctrl+I makes it italic";
}

TEST_F(MenusX11, TheLinkPopoverTakesTheKeysAndGivesThemBack) {
    ASSERT_EQ(type("read the docs"), 0);
    ASSERT_EQ(key("shift+ctrl+Left"), 0);
    ASSERT_TRUE(waitUntil([&] { return view().storage().selectedRange() == TextRange(9, 4); }));
    ASSERT_EQ(key("ctrl+k"), 0);
    ASSERT_TRUE(
        waitUntil([&] { return menus().linkPopover() && menus().linkPopover()->isVisible(); }));
    LinkPopoverView* popover = menus().linkPopover();
    ASSERT_TRUE(waitUntil([&] { return popover->urlField()->hasFocus(); }));

    ASSERT_EQ(type("javascript:alert(1)"), 0);
    ASSERT_TRUE(waitUntil([&] { return popover->errorLabel()->isVisible(); }));
    EXPECT_FALSE(popover->insertButton()->isEnabled());
    shoot("link-popover-refused");
    ASSERT_EQ(key("Return"), 0);
    EXPECT_TRUE(popover->isVisible());

    ASSERT_EQ(key("ctrl+a"), 0);
    ASSERT_EQ(type("example.com"), 0);
    ASSERT_TRUE(waitUntil([&] { return popover->insertButton()->isEnabled(); }));
    shoot("link-popover-valid");
    ASSERT_EQ(key("Return"), 0);
    ASSERT_TRUE(waitUntil([&] { return !popover->isVisible(); }));
    EXPECT_EQ(view().storage().attribute(TextKey::Link, 10).toUrl(), QUrl("https://example.com"));
    ASSERT_TRUE(waitUntil([&] { return editorHasFocus(); }));
    ASSERT_EQ(type("!"), 0);
    ASSERT_TRUE(waitUntil([&] { return text().endsWith("docs!"); })) << text().toStdString();
}

} // namespace
