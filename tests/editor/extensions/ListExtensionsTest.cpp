#include "EditorHarness.h"

#include "editor/extensions/IndentExtension.h"
#include "editor/extensions/ListExtensions.h"

using namespace penwick;
using penwick::test::EditorHarness;

namespace {

using ListTest = EditorHarness;

const QString kBullet = QStringLiteral("\u2022 ");
const QString kWhiteBullet = QStringLiteral("\u25E6 ");
const QString kUnchecked = QStringLiteral("\u2610 ");
const QString kChecked = QStringLiteral("\u2611 ");

// A list paragraph as the rules and toggles leave it.
AttributedText item(const QString& text, int level, const QString& type) {
    TextAttributes attributes = EditorContext::defaultTypingAttributes();
    attributes.insert(TextKey::ListLevel, level);
    attributes.insert(TextKey::ListType, type);
    attributes.insert(TextKey::ParagraphStyle,
                      QVariant::fromValue(IndentExtension::listParagraphStyle(level, false)));
    return AttributedText(text, attributes);
}

AttributedText plain(const QString& text) {
    return AttributedText(text, EditorContext::defaultTypingAttributes());
}

TEST(ListMarkers, FormatsAndRecognitionAgree) {
    const QList<std::tuple<qint64, int, QString>> cases{
        {3, 1, "3. "},     {3, 2, "c. "},
        {4, 3, "iv. "},    {3, 4, "3. "},
        {27, 2, "aa. "},   {702, 2, "zz. "},
        {703, 2, "aaa. "}, {18, 3, "xviii. "},
        {90, 3, "xc. "},   {4000, 3, "mmmcmxcix. "},
        {0, 3, "i. "},     {-2, 1, "-2. "},
    };
    for (const auto& [number, level, marker] : cases) {
        EXPECT_EQ(IndentExtension::orderedMarker(number, level), marker) << number << "/" << level;
        if (number > 0) {
            EXPECT_EQ(IndentExtension::orderedMarkerLength(marker + "text"), marker.size())
                << marker.toStdString() << " is recognised";
        }
    }
    EXPECT_EQ(IndentExtension::orderedMarker(0, 2), ". ");
    EXPECT_FALSE(IndentExtension::orderedMarkerLength(". text"));
    EXPECT_FALSE(IndentExtension::orderedMarkerLength("word. text"));
    EXPECT_FALSE(IndentExtension::orderedMarkerLength("3.text"));
    for (int level : {0, 1, 4})
        EXPECT_EQ(IndentExtension::bulletMarker(level), kBullet);
    EXPECT_EQ(IndentExtension::bulletMarker(2), kWhiteBullet);
    EXPECT_EQ(IndentExtension::bulletMarker(6), "\u25AA ");
    EXPECT_EQ(IndentExtension::checkboxMarkerLength(kChecked + "x"), 2);
    EXPECT_FALSE(IndentExtension::checkboxMarkerLength("\u2610x"));
}

TEST_F(ListTest, TypedMarkersStartLists) {
    const QList<std::tuple<QString, QString, QString>> cases{
        {"- ", kBullet, "bullet"},    {"* ", kBullet, "bullet"},
        {"12. ", "12. ", "ordered"},  {"99999999999999999999. ", "1. ", "ordered"},
        {"[ ] ", kUnchecked, "task"}, {"[x] ", kChecked, "task"},
    };
    for (const auto& [typed, marker, kind] : cases) {
        load(QString(), {0, 0});
        type(typed);
        EXPECT_EQ(text(), marker) << typed.toStdString();
        EXPECT_EQ(at(TextKey::ListLevel, 0), 1) << typed.toStdString();
        EXPECT_EQ(at(TextKey::ListType, 0), kind) << typed.toStdString();
    }
    load(QString(), {0, 0});
    type("[X] ");
    EXPECT_EQ(text(), "[X] ") << "only a lower-case x ticks";
    load("text", {0, 0});
    type("- ");
    EXPECT_EQ(text(), "- text") << "the paragraph must hold only the typed marker";
}

TEST_F(ListTest, TypedTaskMarkerCarriesItsState) {
    load(QString(), {0, 0});
    type("[x] ");
    EXPECT_EQ(at(TextKey::TaskItem, 0), true);
    EXPECT_FALSE(at(TextKey::ParagraphStyle, 0).value<ParagraphStyle>().minimumLineHeight > 0)
        << "the task rule leaves the paragraph style alone";
}

TEST_F(ListTest, OrderedRuleContinuesTheLevelAbove) {
    AttributedText content = item("a. first\n", 2, "ordered");
    load(content, {content.length(), 0});
    type("2. ");
    EXPECT_EQ(text().mid(9), "b. ");
    EXPECT_EQ(at(TextKey::ListLevel, 9), 2);
    EXPECT_EQ(styleAt(9).headIndent, 28);

    content = item(kBullet + "first\n", 2, "bullet");
    load(content, {content.length(), 0});
    type("2. ");
    EXPECT_EQ(text().mid(content.length()), "2. ") << "after a bullet item it starts at level 1";
    EXPECT_EQ(at(TextKey::ListLevel, content.length()), 1);
}

TEST_F(ListTest, ToggleBulletListOnAndOff) {
    load("one\ntwo\nthree", {0, 13});
    run("toggleBulletList");
    EXPECT_EQ(text(), kBullet + "one\n" + kBullet + "two\n" + kBullet + "three");
    for (qsizetype i : {0, 6, 12}) {
        EXPECT_EQ(at(TextKey::ListType, i), "bullet");
        EXPECT_EQ(styleAt(i).headIndent, 0);
        EXPECT_EQ(styleAt(i).minimumLineHeight, 19);
    }
    select(0, text().size());
    run("toggleBulletList");
    EXPECT_EQ(text(), "one\ntwo\nthree");
    EXPECT_FALSE(at(TextKey::ListLevel, 0).isValid());
    EXPECT_EQ(styleAt(0).minimumLineHeight, 19) << "the list style stays";
}

// A first word that only looks like a label is text, not a marker to take away.
TEST_F(ListTest, TogglingReplacesOnlyRealMarkers) {
    const struct {
        AttributedText content;
        const char* command;
        QString result;
    } cases[] = {
        {plain("etc. and so on"), "toggleBulletList", kBullet + "etc. and so on"},
        {plain("etc. and so on"), "toggleOrderedList", "1. etc. and so on"},
        {plain("i. e. this"), "toggleOrderedList", "1. i. e. this"},
        {plain("iv. the rest"), "toggleTaskList", kUnchecked + "iv. the rest"},
        {plain("12. item"), "toggleBulletList", kBullet + "item"},
        {item("b. item", 2, "ordered"), "toggleBulletList", kWhiteBullet + "item"},
        {item("iv. item", 3, "ordered"), "toggleOrderedList", "item"},
    };
    for (const auto& c : cases) {
        load(c.content, {0, 0});
        run(c.command);
        EXPECT_EQ(text(), c.result) << c.content.string().toStdString() << " " << c.command;
    }
}

// However many paragraphs and edits a toggle takes, undo takes it back at once, also where the
// list operation is called directly rather than as a command.
TEST_F(ListTest, EachToggleIsOneUndoStep) {
    const struct {
        const char* label;
        std::function<void()> toggle;
        QString result;
    } cases[] = {
        {"bullets", [&] { run("toggleBulletList"); },
         kBullet + "one\n" + kBullet + "two\n" + kBullet + "three"},
        {"numbers", [&] { run("toggleOrderedList"); }, "1. one\n2. two\n3. three"},
        {"list operation",
         [&] {
             IndentExtension::toggleList(BulletListExtension::bulletPrefix(),
                                         DocumentAnnotations::ListKind::bullet, context);
         },
         kBullet + "one\n" + kBullet + "two\n" + kBullet + "three"},
        {"task", [&] { context.extension<TaskListExtension>()->toggleTaskList(context); },
         kUnchecked + "one\ntwo\nthree"},
    };
    for (const auto& c : cases) {
        load("one\ntwo\nthree", {0, 13});
        view->removeAllUndoActions();
        c.toggle();
        EXPECT_EQ(text(), c.result) << c.label;
        view->undo();
        EXPECT_EQ(text(), "one\ntwo\nthree") << c.label;
        EXPECT_FALSE(view->canUndo()) << c.label;
    }
}

TEST_F(ListTest, ToggleReplacesMarkersAndKeepsQuotes) {
    AttributedText content = item(kBullet + "a\n", 2, "bullet");
    AttributedText quoted = plain("b");
    quoted.addAttribute(TextKey::BlockQuote, true, {0, 1});
    content.append(quoted);
    load(content, {0, content.length()});
    run("toggleOrderedList");
    EXPECT_EQ(text(), "a. a\n1. b") << "the bullet is replaced, each keeps its level and is "
                                       "numbered within it";
    EXPECT_EQ(at(TextKey::ListType, 0), "ordered");
    EXPECT_EQ(at(TextKey::BlockQuote, 5), true);
    EXPECT_EQ(styleAt(5).headIndent, 24) << "a quoted item is indented 24 pt more";
    EXPECT_EQ(styleAt(0).headIndent, 28);
}

TEST_F(ListTest, TabAndShiftTabMoveBulletItems) {
    AttributedText content = item(kBullet + "a\n", 1, "bullet");
    content.append(item(kBullet + "b", 1, "bullet"));
    load(content, {6, 0});
    EXPECT_TRUE(context.dispatchKey(Qt::Key_Tab, Qt::NoModifier));
    EXPECT_EQ(text(), kBullet + "a\n" + kWhiteBullet + "b");
    EXPECT_EQ(at(TextKey::ListLevel, 4), 2);
    EXPECT_EQ(styleAt(4).headIndent, 28);
    // Shift+Tab arrives as Backtab; the binding still matches on the Tab key.
    EXPECT_TRUE(context.dispatchKey(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_EQ(at(TextKey::ListLevel, 4), 1);
    EXPECT_EQ(text(), kBullet + "a\n" + kBullet + "b");

    select(0, 0);
    EXPECT_TRUE(context.dispatchKey(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_EQ(styleAt(0).headIndent, 0) << "indents never go below 0";
    EXPECT_EQ(at(TextKey::ListLevel, 0), 1);
}

TEST_F(ListTest, IndentLimits) {
    load(plain("para\n").string() + kBullet + "a", {7, 0});
    storage().addAttribute(TextKey::ListLevel, 1, {5, 3});
    storage().addAttribute(TextKey::ListType, QStringLiteral("bullet"), {5, 3});
    run("indentList");
    EXPECT_EQ(at(TextKey::ListLevel, 5), 1) << "never deeper than one below the paragraph before";

    load(item(kBullet + "deep", 5, "bullet"), {2, 0});
    EXPECT_TRUE(context.dispatchKey(Qt::Key_Tab, Qt::NoModifier)) << "taken at level 5";
    EXPECT_EQ(at(TextKey::ListLevel, 0), 5);

    load(item("1. n", 1, "ordered"), {3, 0});
    EXPECT_FALSE(context.dispatchKey(Qt::Key_Tab, Qt::NoModifier))
        << "Tab in a numbered item goes on to the view";
    run("indentList");
    EXPECT_EQ(text(), "a. n");
}

TEST_F(ListTest, DeleteAtTheMarkerLeavesTheList) {
    load(item(kBullet + "text", 1, "bullet"), {2, 0});
    EXPECT_TRUE(context.dispatchKey(Qt::Key_Backspace, Qt::NoModifier));
    EXPECT_EQ(text(), "text");
    EXPECT_FALSE(at(TextKey::ListLevel, 0).isValid());
    EXPECT_EQ(storage().selectedRange(), TextRange(0, 0));
    EXPECT_EQ(styleAt(0), EditorContext::defaultParagraphStyle());

    load(item(kBullet + "text", 1, "bullet"), {3, 0});
    EXPECT_FALSE(context.dispatchKey(Qt::Key_Backspace, Qt::NoModifier));
    select(0, 2);
    EXPECT_FALSE(context.dispatchKey(Qt::Key_Backspace, Qt::NoModifier));
}

TEST_F(ListTest, RenumberingFollowsLevels) {
    AttributedText content = item("1. A\n", 1, "ordered");
    content.append(item("a. B\n", 2, "ordered"));
    content.append(item("x. C\n", 2, "ordered"));
    content.append(item("5. D\n", 1, "ordered"));
    content.append(item(kBullet + "E\n", 1, "bullet"));
    content.append(item("7. F", 1, "ordered"));
    load(content);
    IndentExtension::renumberOrderedLists(storage(), 0);
    EXPECT_EQ(text(), "1. A\na. B\nb. C\n2. D\n" + kBullet + "E\n1. F");
}

TEST_F(ListTest, RenumberingReachesLongLabels) {
    // Long letter and roman labels must be found again when an item added above shifts them.
    for (const auto& [level, count, line, before, after] :
         QList<std::tuple<int, int, int, QString, QString>>{{2, 30, 27, "aa. x", "ab. x"},
                                                            {3, 18, 18, "xviii. x", "xix. x"}}) {
        AttributedText content;
        for (int i = 0; i < count; ++i)
            content.append(item("a. x\n", level, "ordered"));
        load(content);
        IndentExtension::renumberOrderedLists(storage(), 0);
        EXPECT_EQ(text().split('\n').at(line - 1), before);
        storage().replace({0, 0}, item("a. new\n", level, "ordered"));
        IndentExtension::renumberOrderedLists(storage(), 0);
        EXPECT_EQ(text().split('\n').at(line), after);
    }
}

TEST_F(ListTest, ToolbarFlags) {
    load(item(kBullet + "a", 1, "bullet"), {1, 0});
    context.updateToolbarState();
    EXPECT_TRUE(context.toolbarState().value("isBulletList"));
    EXPECT_FALSE(context.toolbarState().value("isOrderedList"));
    select(3, 0);
    context.updateToolbarState();
    EXPECT_FALSE(context.toolbarState().value("isBulletList")) << "the caret at the very end";
}

TEST_F(ListTest, TickingSeveralTasksSwapsEveryBox) {
    AttributedText content = item(kUnchecked + "a\n", 1, "task");
    content.append(item(kChecked + "b\n", 1, "task"));
    content.append(item(kUnchecked + "c\n", 1, "task"));
    content.append(plain("plain"));
    load(content, {0, content.length()});
    run("toggleTaskCheck");
    EXPECT_EQ(text(), kChecked + "a\n" + kChecked + "b\n" + kChecked + "c\nplain");
    for (qsizetype i : {0, 5, 10})
        EXPECT_EQ(at(TextKey::TaskItem, i), true);
    EXPECT_FALSE(at(TextKey::TaskItem, 15).isValid()) << "a paragraph without a box is left";
    run("toggleTaskCheck");
    EXPECT_EQ(text(), kUnchecked + "a\n" + kUnchecked + "b\n" + kUnchecked + "c\nplain");
    EXPECT_EQ(at(TextKey::TaskItem, 6), false);
}

TEST_F(ListTest, ToggleTaskList) {
    load(item(kWhiteBullet + "x", 2, "bullet"), {0, 0});
    run("toggleTaskList");
    EXPECT_EQ(text(), kUnchecked + "x");
    EXPECT_EQ(at(TextKey::ListLevel, 0), 2);
    EXPECT_EQ(at(TextKey::ListType, 0), "task");
    EXPECT_EQ(at(TextKey::TaskItem, 0), false);
    run("toggleTaskList");
    EXPECT_EQ(text(), "x");
    EXPECT_FALSE(at(TextKey::ListType, 0).isValid());

    AttributedText quoted = plain("q");
    quoted.addAttribute(TextKey::BlockQuote, true, {0, 1});
    load(quoted, {0, 0});
    run("toggleTaskList");
    EXPECT_EQ(at(TextKey::BlockQuote, 2), true);
    EXPECT_EQ(styleAt(0).headIndent, 24);
    context.updateToolbarState();
    EXPECT_TRUE(context.toolbarState().value("isTaskList"));
}

TEST_F(ListTest, IndentCommandsShiftParagraphsAndTyping) {
    load("a\nb", {0, 3});
    run("indent");
    EXPECT_EQ(styleAt(0).headIndent, 28);
    EXPECT_EQ(styleAt(2).firstLineHeadIndent, 28);
    EXPECT_EQ(TextAttr::paragraphStyle(storage().typingAttributes())->headIndent, 28);
    run("outdent");
    run("outdent");
    EXPECT_EQ(styleAt(0).headIndent, 0);
}

} // namespace
