#include "MenusHarness.h"

#include "editor/features/BubbleMenuModel.h"
#include "editor/features/LinkPopoverModel.h"
#include "editor/features/SlashCommandMenuModel.h"

#include <QSignalSpy>

using namespace penwick;
using penwick::test::MenusHarness;

namespace {

QList<SlashCommandItem> someItems(int count) {
    QList<SlashCommandItem> items = SlashCommandExtension::builtInItems();
    return items.mid(0, count);
}

TEST(SlashCommandMenuModel, RowsQueryAndHighlight) {
    SlashCommandMenuModel menu;
    EXPECT_EQ(menu.selectedIndex(), -1);
    EXPECT_FALSE(menu.selectedItem());

    menu.setContents(someItems(3), "he");
    EXPECT_EQ(menu.headerQuery(), "\"he\"");
    EXPECT_EQ(menu.selectedIndex(), 0) << "the first row is highlighted";
    menu.moveSelection(-1);
    EXPECT_EQ(menu.selectedIndex(), 2) << "wraps round upwards";
    menu.moveSelection(1);
    EXPECT_EQ(menu.selectedIndex(), 0) << "and downwards";
    menu.moveSelection(1);
    menu.setContents(someItems(5), "");
    EXPECT_EQ(menu.selectedIndex(), 0) << "new rows highlight the first again";
    EXPECT_EQ(menu.headerQuery(), "") << "no quotation marks without a query";
    menu.setSelectedIndex(99);
    EXPECT_EQ(menu.selectedIndex(), 4);

    QSignalSpy chosen(&menu, &SlashCommandMenuModel::chosen);
    menu.choose(2);
    menu.choose(5);
    menu.choose(-1);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 2);

    menu.setContents({}, "zz");
    EXPECT_TRUE(menu.isEmpty());
    EXPECT_EQ(menu.selectedIndex(), -1);
    menu.moveSelection(1);
    EXPECT_EQ(menu.selectedIndex(), -1);
}

TEST(SlashCommandMenuModel, KeysMoveChooseAndDismiss) {
    using Key = SlashCommandExtension::MenuKey;
    SlashCommandMenuModel menu;
    QSignalSpy chosen(&menu, &SlashCommandMenuModel::chosen);
    QSignalSpy dismissed(&menu, &SlashCommandMenuModel::dismissRequested);
    menu.setContents(someItems(4), "");
    EXPECT_TRUE(menu.handleKey(Key::down));
    EXPECT_TRUE(menu.handleKey(Key::down));
    EXPECT_TRUE(menu.handleKey(Key::choose));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 2) << "Return chooses the highlighted row";
    EXPECT_TRUE(menu.handleKey(Key::dismiss));
    EXPECT_EQ(dismissed.size(), 1);

    menu.setContents({}, "zz");
    EXPECT_FALSE(menu.handleKey(Key::choose)) << "Return with no rows goes into the text";
    EXPECT_FALSE(menu.handleKey(Key::up));
    EXPECT_TRUE(menu.handleKey(Key::dismiss));
    EXPECT_EQ(chosen.size(), 1);
}

// Below the caret at its left edge, and whole on the screen: above the caret where there is no
// room below, pulled in from the right edge.
TEST(SlashCommandMenuModel, ThePanelHangsBelowTheCaretAndStaysOnTheScreen) {
    const QRectF screen(0, 0, 1920, 1050); // the area left by a 30-high bottom panel
    const QSizeF size(280, 150);
    const struct {
        const char* label;
        QRectF caret;
        QRectF screen;
        QRectF expected;
    } cases[] = {
        {"room below", {100, 200, 0, 18}, screen, {100, 222, 280, 150}},
        {"just fits below", {100, 878, 1, 18}, screen, {100, 900, 280, 150}},
        {"bottom edge: above", {10, 1020, 1, 18}, screen, {10, 866, 280, 150}},
        {"just short below: above", {10, 879, 1, 18}, screen, {10, 725, 280, 150}},
        {"right edge", {1850, 200, 1, 18}, screen, {1640, 222, 280, 150}},
        {"bottom right corner", {1900, 1000, 1, 18}, screen, {1640, 846, 280, 150}},
        {"left of a second screen",
         {1910, 300, 1, 18},
         {1920, 0, 1280, 1024},
         {1920, 322, 280, 150}},
        {"no room either side: pushed in", {10, 60, 1, 18}, {0, 0, 800, 200}, {10, 50, 280, 150}},
        {"no screen known", {10, 1070, 1, 18}, QRectF(), {10, 1092, 280, 150}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlashCommandMenuModel::panelFrame(c.caret, size, c.screen), c.expected)
            << c.label;
}

struct BubbleMenuModelTest : MenusHarness {};

TEST_F(BubbleMenuModelTest, OffersTheEditorsInlineCommandsWithTheirState) {
    BubbleMenuModel menu(context);
    QStringList commands;
    for (const auto& item : menu.items())
        commands.append(item.command);
    EXPECT_EQ(commands,
              (QStringList{"toggleBold", "toggleItalic", "toggleUnderline", "toggleStrikethrough",
                           "toggleInlineCode", "toggleHighlight", "insertLink"}));

    load("plain words", {0, 5});
    context.updateToolbarState();
    EXPECT_FALSE(menu.items().first().isActive);
    QSignalSpy changed(&menu, &BubbleMenuModel::itemsChanged);
    EXPECT_TRUE(menu.trigger("toggleBold"));
    EXPECT_TRUE(storage().attribute(TextKey::Font, 0).value<TextFont>().isBold());
    EXPECT_TRUE(menu.items().first().isActive) << "follows the toolbar state";
    EXPECT_GE(changed.size(), 1);
    EXPECT_FALSE(menu.trigger("noSuchCommand"));
}

TEST(BubbleMenuModel, OnlyCommandsTheEditorHasShow) {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler, nullptr};
    ExtensionCatalogue catalogue = editorExtensionCatalogue(collaborators);
    HeadlessEditorAssembly editor{collaborators, {catalogue.make("bold"), catalogue.make("link")}};
    BubbleMenuModel menu(editor.context());
    ASSERT_EQ(menu.items().size(), 2);
    EXPECT_EQ(menu.items().at(0).label, "Bold");
    EXPECT_EQ(menu.items().at(1).label, "Link");

    auto context = std::make_unique<EditorContext>();
    BubbleMenuModel orphan(*context);
    context.reset();
    EXPECT_TRUE(orphan.items().isEmpty());
    EXPECT_FALSE(orphan.trigger("toggleBold")) << "the context is held weakly";
}

TEST(BubbleMenuModel, SitsCentredAboveTheSelectionAndStaysOnTheScreen) {
    const QRectF screen(0, 0, 1920, 1080);
    const QSizeF size(200, 30);
    struct Case {
        QRectF selection;
        QRectF frame;
    };
    const QList<Case> cases{
        {{500, 300, 100, 18}, {450, 264, 200, 30}},  // centred, 6 above
        {{500, 10, 100, 18}, {450, 34, 200, 30}},    // no room above: 6 below
        {{5, 300, 20, 18}, {0, 264, 200, 30}},       // kept inside on the left
        {{1900, 300, 20, 18}, {1720, 264, 200, 30}}, // and on the right
    };
    for (const Case& c : cases)
        EXPECT_EQ(BubbleMenuModel::menuFrame(c.selection, size, screen), c.frame)
            << c.selection.x();
    EXPECT_EQ(BubbleMenuModel::menuFrame({5, 10, 20, 18}, size, QRectF()),
              QRectF(-85, -26, 200, 30));
    // Room neither above nor below inside the area: kept inside it, over the selection.
    EXPECT_EQ(BubbleMenuModel::menuFrame({100, 10, 100, 18}, size, QRectF(0, 0, 600, 40)),
              QRectF(50, 10, 200, 30));
}

TEST(LinkPopoverModel, ValidatesTheTargetAsItIsTyped) {
    using State = LinkPopoverModel::FieldState;
    struct Case {
        QString url;
        bool valid;
        bool showsError;
        QString message;
    };
    const QList<Case> cases{
        {"", false, false, ""},
        {"   ", false, false, ""},
        {"example.com", true, false, ""},
        {"https://example.com/a?b=c", true, false, ""},
        {"mailto:someone@example.com", true, false, ""},
        {"javascript:alert(1)", false, true, "'javascript:' links are not allowed"},
        {"file:///etc/passwd", false, true, "'file:' links are not allowed"},
        {"data:text/html,x", false, true, "'data:' links are not allowed"},
        {"http://exa mple.com", false, true, "Invalid URL format"},
    };
    LinkPopoverModel popover;
    QSignalSpy inserts(&popover, &LinkPopoverModel::insertRequested);
    for (const Case& c : cases) {
        popover.setUrlText(c.url);
        EXPECT_EQ(popover.isValid(), c.valid) << c.url.toStdString();
        EXPECT_EQ(popover.showsError(), c.showsError) << c.url.toStdString();
        EXPECT_EQ(popover.errorMessage(), c.message) << c.url.toStdString();
        EXPECT_EQ(popover.urlFieldState(), c.showsError ? State::error : State::normal);
        const qsizetype before = inserts.size();
        popover.submit();
        EXPECT_EQ(inserts.size() - before, c.valid ? 1 : 0) << c.url.toStdString();
    }
}

TEST(LinkPopoverModel, FocusDismissAndReset) {
    using State = LinkPopoverModel::FieldState;
    using Field = LinkPopoverModel::Field;
    LinkPopoverModel popover;
    QSignalSpy dismissed(&popover, &LinkPopoverModel::dismissRequested);
    popover.reset("", "selected words");
    EXPECT_EQ(popover.focusedField(), Field::none);
    popover.appear();
    EXPECT_EQ(popover.urlFieldState(), State::focused) << "the target field has the focus";
    EXPECT_EQ(popover.displayFieldState(), State::normal);

    popover.setFocusedField(Field::display);
    EXPECT_EQ(popover.urlFieldState(), State::normal);
    EXPECT_EQ(popover.displayFieldState(), State::focused);
    popover.setUrlText("ftp://x");
    EXPECT_EQ(popover.urlFieldState(), State::error) << "red also without the focus";
    EXPECT_EQ(popover.displayFieldState(), State::focused) << "never marked as an error";

    popover.setUrlText("example.com");
    popover.dismiss();
    EXPECT_EQ(dismissed.size(), 1) << "dismiss whatever the texts hold";
    EXPECT_EQ(popover.displayText(), "selected words") << "the texts belong to the fields";

    QSignalSpy validity(&popover, &LinkPopoverModel::isValidChanged);
    popover.reset("ftp://x", "");
    EXPECT_FALSE(popover.isValid());
    EXPECT_EQ(validity.size(), 1);
}

TEST(LinkPopoverModel, OpensBelowTheAnchorOrAboveAtTheScreenBottom) {
    const QRectF screen(0, 0, 1920, 1080);
    const QSizeF size(280, 200);
    EXPECT_EQ(LinkPopoverModel::popoverFrame({300, 400, 50, 18}, size, screen),
              QRectF(300, 422, 280, 200));
    EXPECT_EQ(LinkPopoverModel::popoverFrame({300, 1000, 50, 18}, size, screen),
              QRectF(300, 796, 280, 200));
    EXPECT_EQ(LinkPopoverModel::popoverFrame({1800, 400, 50, 18}, size, screen),
              QRectF(1640, 422, 280, 200));
}

} // namespace
