#include "editor/interchange/RichTextInterpreter.h"

#include "editor/interchange/RunDescription.h"
#include "platform/text/Rtf.h"
#include "support/LogCapture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::describe;

namespace {

QVariant fontOf(double size, bool monospace = false) {
    TextFont font;
    font.family = monospace ? QStringLiteral("Courier") : QStringLiteral("Helvetica");
    font.pointSize = size;
    font.monospace = monospace;
    return QVariant::fromValue(font);
}

QVariant indented(double headIndent) {
    ParagraphStyle style;
    style.headIndent = headIndent;
    style.firstLineHeadIndent = headIndent;
    return QVariant::fromValue(style);
}

// Pasted rich text in the form the readers produce: body text in 12 point Helvetica, list items
// with the editor's markers and list attributes.
class Pasted {
public:
    Pasted& add(const QString& text, TextAttributes extra = {}) {
        TextAttributes attributes{{TextKey::Font, fontOf(12)}};
        attributes.insert(extra);
        m_text.append(text, attributes);
        return *this;
    }
    Pasted& item(const QString& marker, const QString& text, const QString& type, int level = 1) {
        return add(marker + text + u'\n', {{TextKey::ListType, type},
                                           {TextKey::ListLevel, level},
                                           {TextKey::ParagraphStyle, indented(36 * level)}});
    }
    const AttributedText& text() const { return m_text; }

private:
    AttributedText m_text;
};

struct Case {
    const char* name;
    std::function<Pasted()> build;
    const char* expected;
};

class RichTextTable : public ::testing::TestWithParam<Case> {};

TEST_P(RichTextTable, RewritesStructure) {
    EXPECT_EQ(describe(RichTextInterpreter::interpret(GetParam().build().text())),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextTable,
    ::testing::Values(
        Case{"EmptyGivesNothing", [] { return Pasted(); }, "none"},
        Case{"BodyTextGivesNothing", [] { return Pasted().add("one\ntwo 😀\n"); }, "none"},
        Case{"HeadingLevelsBySize",
             [] {
                 return Pasted()
                     .add("A\n", {{TextKey::Font, fontOf(26)}})
                     .add("B\n", {{TextKey::Font, fontOf(20)}})
                     .add("C\n", {{TextKey::Font, fontOf(16)}})
                     .add("D\n", {{TextKey::Font, fontOf(15)}})
                     .add("E\n", {{TextKey::Font, fontOf(14.5)}});
             },
             "«A\n»{28pt B h1}«B\n»{22pt B h2}«C\n»{18pt B h3}«D\n»{16pt B h4}«E\n»{14.5pt}"},
        Case{"SizeIsReadAtTheFirstCharacter",
             [] {
                 return Pasted().add("x", {{TextKey::Font, fontOf(30)}}).add("big body\n");
             },
             "«xbig body\n»{28pt B h1}"},
        Case{"NumberingRestartsAfterABlankLine",
             [] {
                 return Pasted()
                     .item("1. ", "a", "ordered")
                     .item("2. ", "b", "ordered")
                     .item("3. ", "c", "ordered")
                     .add("\n")
                     .item("1. ", "d", "ordered");
             },
             "«1. a\n2. b\n3. c\n»{12pt}«\n»{12pt}«1. d\n»{12pt}"},
        Case{"BulletsDoNotInterruptNumbering",
             [] {
                 return Pasted()
                     .item("1. ", "a", "ordered")
                     .item("• ", "b", "bullet")
                     .item("2. ", "c", "ordered")
                     .item("a. ", "nested", "ordered", 2)
                     .item("iii. ", "deeper", "ordered", 3)
                     .item("3. ", "d", "ordered");
             },
             "«1. a\n• b\n2. c\n3. nested\n4. deeper\n5. d\n»{12pt}"},
        Case{"PlainParagraphEndsNumbering",
             [] {
                 return Pasted()
                     .item("1. ", "a", "ordered")
                     .add("between\n")
                     .item("2. ", "b", "ordered");
             },
             "«1. a\n»{12pt}«between\n»{12pt}«1. b\n»{12pt}"},
        Case{"OldMarkersGo",
             [] {
                 return Pasted()
                     .item("\t•\t", "Milk", "bullet")
                     .item(" ⁃ ", "Eggs", "bullet")
                     .item("– ", "Tea", "bullet")
                     .item("7.\t", "Seven", "ordered")
                     .item("", "2024 plans", "ordered")
                     .item("☑ ", "Task", "task");
             },
             "«• Milk\n• Eggs\n• Tea\n1. Seven\n2. 2024 plans\n3. Task\n»{12pt}"},
        Case{"CodeBlockNeedsEveryRunMonospaced",
             [] {
                 return Pasted()
                     .add("let x\n", {{TextKey::Font, fontOf(11, true)}})
                     .add("mixed ", {{TextKey::Font, fontOf(11, true)}})
                     .add("prose\n")
                     .add("no font ", {{TextKey::Font, fontOf(11, true)}})
                     .add("x\n", {{TextKey::Font, QVariant()}});
             },
             "«let x\n»{12pt M code}«mixed »{11pt M}«prose\n»{12pt}«no font »{11pt M}"
             "«x\n»{nofont}"},
        Case{"QuoteByIndentation",
             [] {
                 return Pasted()
                     .add("deep\n", {{TextKey::ParagraphStyle, indented(12)}})
                     .add("shallow\n", {{TextKey::ParagraphStyle, indented(10)}});
             },
             "«deep\n»{12pt quote}«shallow\n»{12pt}"},
        Case{"BeyondTheBasicPlane",
             [] {
                 return Pasted()
                     .add("𝄞 title\n", {{TextKey::Font, fontOf(22)}})
                     .item("• ", "😀 item", "bullet");
             },
             "«𝄞 title\n»{22pt B h2}«• 😀 item\n»{12pt}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextInterpreter, ListItemsKeepTheirWordsFormatting) {
    Pasted pasted;
    const TextAttributes list{{TextKey::ListType, QStringLiteral("bullet")},
                              {TextKey::ListLevel, 1},
                              {TextKey::ParagraphStyle, indented(36)}};
    TextAttributes link = list;
    link.insert(TextKey::Link, QUrl(QStringLiteral("https://a.org")));
    pasted.add("• ", list).add("Apple", link).add(" and pear\n", list);
    const auto text = RichTextInterpreter::interpret(pasted.text());
    ASSERT_TRUE(text);
    EXPECT_EQ(describe(*text), "«• »{12pt}«Apple»{12pt link=https://a.org}« and pear\n»{12pt}");
    // One list line look over the whole item, without indentation or list attributes.
    const auto style = TextAttr::paragraphStyle(text->attributesAt(0));
    ASSERT_TRUE(style);
    ParagraphStyle expected;
    expected.minimumLineHeight = 22;
    expected.maximumLineHeight = 22;
    EXPECT_EQ(*style, expected);
    EXPECT_EQ(TextAttr::paragraphStyle(text->attributesAt(text->length() - 1)), expected);
}

TEST(RichTextInterpreter, QuoteAndCodeLook) {
    Pasted pasted;
    pasted.add("quote\n", {{TextKey::ParagraphStyle, indented(24)}})
        .add("code\n", {{TextKey::Font, fontOf(10, true)}});
    const auto text = RichTextInterpreter::interpret(pasted.text());
    ASSERT_TRUE(text);
    const TextAttributes quote = text->attributesAt(0);
    EXPECT_EQ(TextAttr::color(quote, TextKey::ForegroundColor), QColor(0x4A, 0x4A, 0x4F));
    ParagraphStyle quoteStyle;
    quoteStyle.headIndent = quoteStyle.firstLineHeadIndent = 20;
    quoteStyle.paragraphSpacingBefore = quoteStyle.paragraphSpacing = 4;
    EXPECT_EQ(TextAttr::paragraphStyle(quote), quoteStyle);
    ParagraphStyle codeStyle;
    codeStyle.headIndent = codeStyle.firstLineHeadIndent = 16;
    codeStyle.paragraphSpacingBefore = codeStyle.paragraphSpacing = 6;
    EXPECT_EQ(TextAttr::paragraphStyle(text->attributesAt(6)), codeStyle);
}

TEST(RichTextInterpreter, LeavesTheInputAloneAndSkipsPreAnnotatedContent) {
    Pasted pasted;
    pasted.add("Big\n", {{TextKey::Font, fontOf(30)}});
    const AttributedText before = pasted.text();
    ASSERT_TRUE(RichTextInterpreter::interpret(before));
    EXPECT_EQ(before, pasted.text());

    AttributedText marked = pasted.text();
    marked.addAttribute(TextKey::PreAnnotated, true, {0, 1});
    EXPECT_FALSE(RichTextInterpreter::interpret(marked));
}

TEST(RichTextInterpreter, StopsAfterFiveThousandParagraphs) {
    test::LogCapture log;
    Pasted pasted;
    for (int i = 0; i < 6000; ++i)
        pasted.add(QStringLiteral("H%1\n").arg(i), {{TextKey::Font, fontOf(20)}});
    const auto text = RichTextInterpreter::interpret(pasted.text());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), pasted.text().string());
    const qsizetype lastRewritten = text->string().indexOf(QStringLiteral("H4999\n"));
    EXPECT_EQ(text->attribute(TextKey::Heading, lastRewritten).toInt(), 2);
    EXPECT_FALSE(text->hasAttribute(TextKey::Heading, lastRewritten + 6)); // H5000
    EXPECT_EQ(log.count("RichTextInterpreter still running"), 10);
    EXPECT_TRUE(log.contains("RichTextInterpreter still running {elapsedMs="));
    EXPECT_TRUE(log.contains("lineStart=2385, paragraphs=500, stringLength=34890}"));
    EXPECT_EQ(log.count("RichTextInterpreter aborting: exceeded 5000 paragraphs"), 1);
    EXPECT_TRUE(log.contains("blockQuotes=0, codeBlocks=0, contentLength=34890, "
                             "didTransform=true, headings=5000, lists=0, paragraphs=5000"));
}

TEST(RichTextInterpreter, StripListMarker) {
    EXPECT_EQ(RichTextInterpreter::stripListMarker(QStringLiteral("\t•\tMilk\n")), "Milk\n");
    EXPECT_EQ(RichTextInterpreter::stripListMarker(QStringLiteral("  12.  x")), "x");
    EXPECT_EQ(RichTextInterpreter::stripListMarker(QStringLiteral("ab. x"), true), "x");
    EXPECT_EQ(RichTextInterpreter::stripListMarker(QStringLiteral("ab. x"), false), "ab. x");
    EXPECT_EQ(RichTextInterpreter::stripListMarker(QStringLiteral("2024 plans")), "2024 plans");
    EXPECT_EQ(RichTextInterpreter::stripListMarker(QStringLiteral(" plain")), "plain");
}

// LibreOffice's RTF of an HTML page with headings set by size, numbered and bullet lists with a
// nested level, preformatted text, a block quote and links.
TEST(RichTextInterpreter, LibreOfficeDocument) {
    QFile file(QStringLiteral(PENWICK_INTERCHANGE_FIXTURES "/libreoffice-7.4-structure.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto pasted = RtfReader::read(file.readAll());
    ASSERT_TRUE(pasted);
    const auto text = RichTextInterpreter::interpret(*pasted);
    ASSERT_TRUE(text);
    // The reader gives sized paragraphs, list items in the editor's form, monospaced and
    // indented paragraphs; the interpreter turns them into headings, marker-text items with one
    // running number, a code block and a quote, and keeps the links.
    EXPECT_EQ(describe(*text),
              "«Quarterly plan\n»{28pt B h1}«Goals\n»{22pt B h2}«Details 😀\n»{18pt B h3}"
              "«Body text with a »{12pt}«link»{12pt U link=https://example.com/plan}« and »{12pt}"
              "«bold»{12pt B}« words.\n»{12pt}"
              "«1. First step \n2. Second step \n3. Nested step\n4. Third step with »{12pt}"
              "«a link»{12pt U link=https://example.com/3}« \n• Milk \n• Bread \n• Rye\n»{12pt}"
              "«let total = 42\nprint(total)\n»{12pt M code}«Quoted words 𝄞\n»{12pt quote}"
              "«The end.\n»{12pt}");
}

} // namespace
