// Return in lists and blocks of the native editor, as a table over small fixture documents: a
// list continues, an empty nested item moves out, an empty top-level item ends the list, ordered
// items renumber, and blank lines end code blocks, quotes and headings.
#include "editor/core/EditorContext.h"
#include "editor/extensions/IndentExtension.h"
#include "editor/features/EditorAssembly.h"
#include "foundation/VirtualScheduler.h"
#include "platform/text/MemoryTextStorage.h"
#include "ui/editor/ReturnKeyHandling.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

struct Paragraph {
    QString text;
    TextAttributes attributes;
};

TextAttributes list(const char* type, int level) {
    TextAttributes a = EditorContext::defaultTypingAttributes();
    a.insert(TextKey::ListType, QString::fromLatin1(type));
    a.insert(TextKey::ListLevel, level);
    a.insert(TextKey::ParagraphStyle,
             QVariant::fromValue(IndentExtension::listParagraphStyle(level, false)));
    return a;
}
TextAttributes block(const QString& key, const QVariant& value) {
    TextAttributes a = EditorContext::defaultTypingAttributes();
    a.insert(key, value);
    return a;
}
TextAttributes plain() {
    return EditorContext::defaultTypingAttributes();
}

struct Case {
    const char* name;
    QList<Paragraph> document;
    // The caret: the end of this paragraph.
    int caretParagraph;
    QString expected;
    bool lineBreakThrough;
};

class ReturnKey : public ::testing::TestWithParam<Case> {
protected:
    VirtualScheduler m_clock;
};

// Presses Return: the handling, then the ordinary line break when it lets one through.
QString pressReturn(HeadlessEditorAssembly& editor, bool& through) {
    MemoryTextStorage& storage = editor.storage();
    const qsizetype caret = storage.selectedRange().location;
    through = ReturnKeyHandling::handleReturn(editor.context(), caret);
    if (through)
        editor.context().insertText(
            AttributedText(QStringLiteral("\n"), storage.typingAttributes()),
            storage.selectedRange());
    return storage.string();
}

TEST_P(ReturnKey, OnFixture) {
    const Case& c = GetParam();
    HeadlessEditorAssembly editor({m_clock, m_clock, nullptr});
    AttributedText text;
    qsizetype caret = 0;
    for (int i = 0; i < c.document.size(); ++i) {
        const Paragraph& p = c.document[i];
        const QString content = p.text + (i + 1 < c.document.size() ? QStringLiteral("\n") : "");
        text.append(AttributedText(content, p.attributes));
        if (i == c.caretParagraph)
            caret = text.length() - (i + 1 < c.document.size() ? 1 : 0);
    }
    editor.storage().setAttributedText(text);
    editor.storage().setSelectedRange({caret, 0});
    editor.storage().setTypingAttributes(c.document[c.caretParagraph].attributes);
    bool through = false;
    EXPECT_EQ(pressReturn(editor, through), c.expected);
    EXPECT_EQ(through, c.lineBreakThrough);
}

const QString bullet1 = IndentExtension::bulletMarker(1);
const QString bullet2 = IndentExtension::bulletMarker(2);

INSTANTIATE_TEST_SUITE_P(
    Lists, ReturnKey,
    ::testing::Values(
        Case{"BulletContinues",
             {{bullet1 + "one", list("bullet", 1)}},
             0,
             bullet1 + "one\n" + bullet1,
             false},
        Case{"OrderedContinuesAndRenumbers",
             {{"1. one", list("ordered", 1)}, {"2. two", list("ordered", 1)}},
             0,
             "1. one\n2. \n3. two",
             false},
        Case{"EmptyTopLevelItemEndsTheList", {{bullet1, list("bullet", 1)}}, 0, "", false},
        Case{"EmptyNestedItemMovesOut",
             {{bullet1 + "one", list("bullet", 1)}, {bullet2, list("bullet", 2)}},
             1,
             bullet1 + "one\n" + bullet1,
             false},
        Case{"EmptyNestedOrderedItemStartsAtOne",
             {{"1. one", list("ordered", 1)}, {"a. ", list("ordered", 2)}},
             1,
             "1. one\n" + IndentExtension::orderedMarker(1, 1),
             false},
        Case{"NumberedPlainTextContinues", {{"1. first", plain()}}, 0, "1. first\n2. ", false},
        Case{"NoSpaceAfterThePointIsNoList", {{"1.first", plain()}}, 0, "1.first\n", true},
        Case{"TickedTaskContinuesUnticked",
             {{"\u2611 done", list("task", 1)}},
             0,
             "\u2611 done\n\u2610 ",
             false},
        Case{"CodeLineWithTextBreaks",
             {{"let x", block(TextKey::CodeBlock, true)}},
             0,
             "let x\n",
             true},
        Case{"FirstBlankCodeLineStays",
             {{"let x", block(TextKey::CodeBlock, true)},
              {"", block(TextKey::CodeBlock, true)},
              {"after", plain()}},
             1,
             "let x\n\n\nafter",
             true},
        Case{"SecondBlankCodeLineEndsTheBlock",
             {{"let x", block(TextKey::CodeBlock, true)},
              {"", block(TextKey::CodeBlock, true)},
              {"", block(TextKey::CodeBlock, true)},
              {"after", plain()}},
             2,
             "let x\n\nafter",
             false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReturnKeyNumbers, ParseOrderedNumber) {
    EXPECT_EQ(ReturnKeyHandling::parseOrderedNumber("12. x"), 12);
    EXPECT_EQ(ReturnKeyHandling::parseOrderedNumber("12.x"), std::nullopt);
    EXPECT_EQ(ReturnKeyHandling::parseOrderedNumber(". x"), std::nullopt);
    EXPECT_EQ(ReturnKeyHandling::parseOrderedNumber("1a. x"), std::nullopt);
    EXPECT_EQ(ReturnKeyHandling::parseOrderedNumber("99999999999999999999. x"), std::nullopt);
}

} // namespace
