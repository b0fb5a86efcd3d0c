// The menus of the live editor without a window system: the full preset with slash commands in
// a WickTextView, keys sent to the view, and the menus' windows checked as widgets.
#include "ViewTestSupport.h"
#include "editor/extensions/EditorExtensions.h"
#include "editor/features/EditorFeatures.h"
#include "editor/features/SlashCommandExtension.h"
#include "editor/view/BubbleMenuView.h"
#include "editor/view/EditorViewAssembly.h"
#include "editor/view/LinkPopoverView.h"
#include "editor/view/SlashCommandMenu.h"
#include "editor/view/SlashCommandPanel.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

EditorExtensionList fullWithSlash(const EditorCollaborators& collaborators) {
    ExtensionCatalogue catalogue = editorExtensionCatalogue(collaborators);
    registerEditorFeatures(catalogue, collaborators);
    EditorExtensionList extensions = catalogue.fullPreset();
    extensions.append(std::make_shared<SlashCommandExtension>());
    return extensions;
}

struct MenuViews : testing::Test {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler, nullptr};
    EditorViewAssembly editor{collaborators, fullWithSlash(collaborators)};
    WickTextView& view = editor.view();
    EditorContext& context = editor.context();
    EditorMenuHost& menus = editor.menus();
    SlashCommandPanel& panel = menus.slashPanel();

    void SetUp() override {
        SystemLog::shared().setEchoEnabled(false);
        view.setGeometry(300, 200, 500, 300);
        view.show();
    }
    void type(const QString& keys) {
        for (const QChar key : keys) {
            QTest::keyClicks(&view, QString(key));
            scheduler.runUntilIdle();
        }
    }
    void press(int key) {
        QTest::keyClick(&view, Qt::Key(key));
        scheduler.runUntilIdle();
    }
    void setText(const QString& content, TextRange selection) {
        view.storage().setAttributedText(
            AttributedText(content, EditorContext::defaultTypingAttributes()));
        view.storage().setSelectedRange(selection);
        view.removeAllUndoActions();
    }
    QString text() { return view.storage().string(); }
    QRect caretRect() {
        const qsizetype caret = view.storage().selectedRange().location;
        return view.firstRect({caret, 0}).value().toRect();
    }
    int panelsOf(QWidget* window) {
        return int(window->findChildren<QWidget*>(QStringLiteral("slashCommandPanel")).size());
    }
};

TEST_F(MenuViews, TheSlashPanelIsOneNonActivatingToolWindowBelowTheCaret) {
    type("/");
    QWidget* window = panel.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->parentWidget(), view.window());

    const QRect caret = caretRect();
    EXPECT_EQ(window->geometry().topLeft(), QPoint(caret.left(), caret.top() + caret.height() + 4));
    EXPECT_EQ(window->width(), SlashCommandMenu::MenuWidth);
    const int allRowsHeight = window->height();

    type("he");
    EXPECT_EQ(panel.window(), window) << "reused, not made again";
    EXPECT_EQ(panelsOf(view.window()), 1);
    EXPECT_LT(window->height(), allRowsHeight) << "sized to the three rows";
    EXPECT_EQ(window->geometry().topLeft().x(), caretRect().left());

    type("zz");
    auto* empty = window->findChild<QLabel*>();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No matching commands");

    type(" ");
    EXPECT_FALSE(window->isVisible()) << "a space ends the command and orders the panel out";
    EXPECT_EQ(panel.window(), window) << "still made for the next show";

    panel.hide();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel.window());
    press(Qt::Key_Return);
    type("/");
    ASSERT_TRUE(panel.window());
    EXPECT_NE(panel.window(), window) << "after hide a new window is made";
    EXPECT_EQ(panelsOf(view.window()), 1);
}

TEST_F(MenuViews, FourteenRowsScrollInsideTheirMaximumHeight) {
    type("/");
    auto* scroll = panel.window()->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->height(), SlashCommandMenu::MaximumListHeight);
    EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
    for (int i = 0; i < 13; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(panel.model().selectedIndex(), 13);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the highlighted row is scrolled in";
}

TEST_F(MenuViews, ClickingTheThirdRowRunsTheThirdItem) {
    setText("Intro\nTitle", {6, 0});
    type("/hea");
    ASSERT_TRUE(panel.isShown());
    SlashCommandMenu* menu = panel.menu();
    ASSERT_EQ(panel.model().items().at(2).id, "slash.h3");
    QWidget* rows = panel.window()->findChild<QScrollArea*>()->widget();
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->mapFrom(menu, menu->rowRect(2).center()));
    scheduler.runUntilIdle();
    EXPECT_EQ(text(), "Intro\nTitle");
    EXPECT_EQ(view.storage().attribute(TextKey::Heading, 6), 3);
    EXPECT_FALSE(panel.isShown());
}

TEST_F(MenuViews, KeysDriveThePanelWhileTheTextKeepsThem) {
    setText("Title", {0, 0});
    type("/hea");
    press(Qt::Key_Down);
    EXPECT_EQ(panel.model().selectedIndex(), 1);
    EXPECT_EQ(view.storage().selectedRange(), TextRange(4, 0)) << "the caret stays";
    press(Qt::Key_Return);
    EXPECT_EQ(text(), "Title") << "no line break: Return chose the row";
    EXPECT_EQ(view.storage().attribute(TextKey::Heading, 0), 2);
    EXPECT_FALSE(panel.isShown());

    type("/b");
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel.isShown());
    press(Qt::Key_Return);
    EXPECT_TRUE(text().contains("/b\n")) << "with the panel gone Return is a line break again";
}

TEST_F(MenuViews, TheBubbleMenuFollowsTheSelectionAndBolds) {
    setText("make this bold", {0, 0});
    view.storage().setSelectedRange({5, 4});
    BubbleMenuView* bubble = menus.bubbleMenu();
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_TRUE(bubble->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(bubble->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect selection = view.firstRect({5, 4})->toRect();
    const QRect text(view.viewport()->mapToGlobal(QPoint(0, 0)), view.viewport()->size());
    EXPECT_TRUE(text.contains(bubble->geometry())) << "kept over the text";
    EXPECT_TRUE(bubble->geometry().bottom() < selection.top() ||
                bubble->geometry().top() > selection.bottom());

    QToolButton* bold = bubble->button("toggleBold");
    ASSERT_TRUE(bold);
    EXPECT_FALSE(bold->isChecked());
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_TRUE(TextAttr::font(view.storage().attributesAt(6))->isBold());
    EXPECT_FALSE(TextAttr::font(view.storage().attributesAt(1)).value_or(TextFont()).isBold());
    EXPECT_TRUE(bold->isChecked());
    EXPECT_EQ(view.storage().selectedRange(), TextRange(5, 4)) << "the selection stays";

    view.storage().setSelectedRange({2, 0});
    EXPECT_FALSE(bubble->isVisible());
}

TEST_F(MenuViews, TheLinkPopoverInsertsOnlyAllowedTargets) {
    setText("see the docs", {8, 4});
    ASSERT_TRUE(context.executeCommand("insertLink"));
    LinkPopoverView* popover = menus.linkPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->displayField()->text(), "docs");
    EXPECT_EQ(menus.linkModel().focusedField(), LinkPopoverModel::Field::url);
    EXPECT_FALSE(popover->insertButton()->isEnabled());
    EXPECT_FALSE(popover->errorLabel()->isVisible()) << "a blank target is no error";

    QTest::keyClicks(popover->urlField(), "javascript:alert(1)");
    EXPECT_TRUE(popover->errorLabel()->isVisible());
    EXPECT_TRUE(popover->errorLabel()->text().contains("'javascript:' links are not allowed"));
    EXPECT_FALSE(popover->insertButton()->isEnabled());
    QTest::keyClick(popover->urlField(), Qt::Key_Return);
    QTest::keyClick(popover->displayField(), Qt::Key_Return);
    EXPECT_TRUE(popover->isVisible()) << "Return does nothing while the target is refused";
    EXPECT_EQ(text(), "see the docs");

    popover->urlField()->clear();
    QTest::keyClicks(popover->urlField(), "example.com/guide");
    EXPECT_TRUE(popover->insertButton()->isEnabled());
    EXPECT_FALSE(popover->errorLabel()->isVisible());
    QTest::keyClick(popover->displayField(), Qt::Key_Return);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(text(), "see the docs");
    EXPECT_EQ(view.storage().attribute(TextKey::Link, 9).toUrl(),
              QUrl("https://example.com/guide"));

    view.storage().setSelectedRange({0, 3});
    ASSERT_TRUE(context.executeCommand("insertLink"));
    EXPECT_EQ(popover->urlField()->text(), "") << "a fresh target each time";
    QTest::keyClicks(popover->urlField(), "example.org");
    QTest::mouseClick(popover->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(view.storage().attribute(TextKey::Link, 0).isValid());
}

// The live caret follows the gap cursor's move: Down at the end of the line above a rule lands
// directly after the rule, and Up there goes back to the end of that line, also where the line
// reaches further right than the rule (the view's own Up would stop in its middle).
TEST_F(MenuViews, ArrowsJumpOverARuleInTheLiveView) {
    view.resize(1200, 300);
    const QString above = QString("words ").repeated(16).trimmed();
    setText(above + "\nbelow", {above.size() + 1, 0});
    ASSERT_TRUE(context.executeCommand("insertHorizontalRule"));
    const qsizetype rule = text().indexOf(AttachmentCharacter);
    ASSERT_GT(rule, 0) << text().toStdString();
    ASSERT_EQ(text().at(rule - 1), u'\n');
    view.storage().setSelectedRange({rule - 1, 0});
    press(Qt::Key_Down);
    EXPECT_EQ(view.storage().selectedRange(), TextRange(rule + 1, 0));
    EXPECT_EQ(view.textCursor().position(), rule + 1);
    press(Qt::Key_Up);
    EXPECT_EQ(view.textCursor().position(), rule - 1);
}

TEST_F(MenuViews, TheHostLetsGoOfTheExtensionsWhenItGoes) {
    auto slash = context.extension<SlashCommandExtension>();
    ASSERT_TRUE(slash->onShowMenu);
    { EditorMenuHost second(view, context); }
    EXPECT_FALSE(slash->onShowMenu) << "callbacks into a gone host are cleared";
    type("/");
    EXPECT_TRUE(slash->isTracking());
}

} // namespace
