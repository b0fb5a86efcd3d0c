#include "editor/interchange/MarkdownInterpreter.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "editor/interchange/RunDescription.h"
#include "support/LogCapture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::describe;

namespace {

struct Case {
    const char* name;
    const char* markdown;
    const char* expected; // describe() of the result, or "none"
};

class MarkdownInterpretTable : public ::testing::TestWithParam<Case> {};

TEST_P(MarkdownInterpretTable, GivesTheEditorsStructure) {
    const Case& c = GetParam();
    EXPECT_EQ(describe(MarkdownInterpreter::interpret(QString::fromUtf8(c.markdown))),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownInterpretTable,
    ::testing::Values(
        Case{"PlainTextIsNoMarkdown", "Hello world", "none"},
        Case{"DetectedButNothingSpecific", "a - b", "none"},
        Case{"Heading", "# Title", "«Title»{28pt B h1}"},
        Case{"HeadingLevels", "## Two\n###### Six", "«Two»{22pt B h2}«\n»{}«Six»{B h6}"},
        Case{"NotHeadings", "####### x\n#Title\n**b**", "«####### x\n#Title\n»{}«b»{B}"},
        Case{"HeadingReplacesSpanFonts", "## **Bold** [l](https://e.com)",
             "«Bold »{22pt B h2}«l»{22pt B h2 link=https://e.com}"},
        Case{"IndentedItemStaysText", "  - item\n- item", "«  - item\n• item»{}"},
        Case{"BulletsHaveNoListAttributes", "- one\n* two", "«• one\n• two»{}"},
        Case{"TaskItems", "- [ ] open\n- [X] done", "«☐ open»{todo}«\n»{}«☑ done»{done}"},
        Case{"TaskNeedsSpaceAfterBracket", "- [ ]x", "«• [ ]x»{}"},
        Case{"NumberedItemsKeepTheirNumbers", "2. second\n007. x\n10. ten",
             "«2. second\n7. x\n10. ten»{}"},
        Case{"DecimalIsNoItem", "12.5 kg\n# H", "«12.5 kg\n»{}«H»{28pt B h1}"},
        Case{"SpansNest", "**bold *and* more**", "«bold »{B}«and»{B I}« more»{B}"},
        Case{"SpansCloseTogether", "**is bold *and italic***", "«is bold »{B}«and italic»{B I}"},
        Case{"TripleMarkersAreBoldAndItalic", "***x*** and **a***b*",
             "«x»{B I}« and »{}«a»{B}«b»{I}"},
        // A marker with white space on the side of its text opens or closes nothing.
        Case{"ArithmeticIsNoEmphasis", "2 * 3 * 4 and **b**", "«2 * 3 * 4 and »{}«b»{B}"},
        Case{"CodeSpansOfMoreBackticks", "``a ` b`` and `` `x` ``", "«a ` b»{M}« and »{}«`x`»{M}"},
        Case{"LinkTextKeepsItsSpans", "[**bold** link](https://e.com)",
             "«bold»{B link=https://e.com}« link»{link=https://e.com}"},
        Case{"SpansAroundLinksAndCode", "**see [the](https://e.com) `x`**",
             "«see »{B}«the»{B link=https://e.com}« »{B}«x»{B M}"},
        Case{"InlineSpans", "~~gone~~ *it* `code` plain",
             "«gone»{S}« »{}«it»{I}« »{}«code»{M}« plain»{}"},
        Case{"UnclosedMarkersStayText", "a *b\n~~c `d **e\n# H",
             "«a *b\n~~c `d **e\n»{}«H»{28pt B h1}"},
        Case{"EmptySpanIsText", "**** and ``\n# H", "«**** and ``\n»{}«H»{28pt B h1}"},
        Case{"LinkWithoutSchemeIsHttps", "[site](docs)", "«site»{link=https://docs}"},
        Case{"MailtoLink", "[me](mailto:a@b.org)", "«me»{link=mailto:a@b.org}"},
        Case{"EmptyLinkPartsStayText", "[x]() and [](y)", "none"},
        Case{"ImageIsBangAndLink", "---\n+ item\n1) item\n![alt](pic)",
             "«---\n+ item\n1) item\n!»{}«alt»{link=https://pic}"},
        Case{"Quote", "> quoted *it*", "«quoted »{quote}«it»{I quote}"},
        Case{"QuoteNeedsSpace", ">no\n- x", "«>no\n• x»{}"},
        Case{"FencedCode", "```python\nx = 1\n  **y**\n```\nafter",
             "«x = 1\n  **y**»{12pt M code}«\nafter»{}"},
        Case{"IndentedFenceStillFences", "text\n   ```\ncode\n   ```",
             "«text\n»{}«code»{12pt M code}"},
        // Text that is not a complete fenced block never disappears into one.
        Case{"FenceAndTextOnOneLineIsInlineCode", "```npm install x```\nthen **run** it",
             "«npm install x»{M}«\nthen »{}«run»{B}« it»{}"},
        Case{"UnclosedFenceStaysText", "Intro\n```npm install x\n- item\n# Heading",
             "«Intro\n```npm install x\n• item\n»{}«Heading»{28pt B h1}"},
        Case{"UnclosedFenceAloneStaysText", "```\nfirst\n- second", "«```\nfirst\n• second»{}"},
        Case{"ClosingFenceAsLongAsTheOpening", "````\n```\ncode\n````", "«```\ncode»{12pt M code}"},
        Case{"FenceNamingALanguageDoesNotClose", "```\na\n```js\nb\n```",
             "«a\n```js\nb»{12pt M code}"},
        Case{"EmptyFenceGivesNoText", "```\n```\n# H", "«H»{28pt B h1}"},
        // One blank line separates blocks, as Markdown is written; each further one is an
        // empty paragraph.
        Case{"BlankLinesSeparateBlocks", "\n\n# A\n\nb **c**\n\n\nd *e*\n",
             "«A»{28pt B h1}«\nb »{}«c»{B}«\n\nd »{}«e»{I}«\n»{}"},
        Case{"HardBreaksKeepTheParagraph", "**a**  \nb\n> q  \nr\n- item",
             "«a»{B}«\u2028b\n»{}«q\u2028r»{quote}«\n• item»{}"},
        Case{"BeyondTheBasicPlane", "# 😀 Emoji 𝄞\n- 𝒳 **𝔹old** `𝟘`",
             "«😀 Emoji 𝄞»{28pt B h1}«\n• 𝒳 »{}«𝔹old»{B}« »{}«𝟘»{M}"},
        Case{"HashOnlyHeadingGivesNothing", "# ", "none"},
        // Backslash escapes keep syntax as text; only the ones Markdown writers use make a
        // paste Markdown, so a pattern or a path pastes as it is.
        Case{"EscapedSyntaxIsText", "\\# a\n1\\. b\n\\- c \\*d\\* \\[e](https://e.com) \\`f\\`",
             "«# a\n1. b\n- c *d* [e](https://e.com) `f`»{}"},
        Case{"EscapesInsideCodeStay", "`\\*a\\*` and \\*b\\*", "«\\*a\\*»{M}« and *b*»{}"},
        Case{"EscapedBracketInLinkText", "[a\\]b](https://e.com)", "«a]b»{link=https://e.com}"},
        Case{"PatternIsNoMarkdown", "\\d+\\.\\d+ and \\\"q\\\"", "none"},
        Case{"WindowsPathIsNoMarkdown", "\\\\server\\share\\a.txt", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownInterpreter, RunsStartFromTheEditorsDefaults) {
    const auto text = MarkdownInterpreter::interpret(QStringLiteral("> q\nplain **b**"));
    ASSERT_TRUE(text);
    const TextAttributes defaults = EditorContext::defaultTypingAttributes();
    // A quote changes colour and layout only over its own text.
    const TextAttributes quote = text->attributesAt(0);
    EXPECT_EQ(TextAttr::color(quote, TextKey::ForegroundColor), QColor(0x4A, 0x4A, 0x4F));
    const auto quoteStyle = TextAttr::paragraphStyle(quote);
    ASSERT_TRUE(quoteStyle);
    EXPECT_EQ(quoteStyle->headIndent, 20);
    EXPECT_EQ(quoteStyle->firstLineHeadIndent, 20);
    EXPECT_EQ(quoteStyle->paragraphSpacingBefore, 4);
    EXPECT_EQ(quoteStyle->paragraphSpacing, 4);
    EXPECT_EQ(text->attributesAt(1), defaults); // the line feed
    EXPECT_EQ(text->attributesAt(2), defaults); // "plain "
    TextAttributes bold = defaults;
    bold.insert(TextKey::Font, QVariant::fromValue(EditorContext::defaultFont().withBold(true)));
    EXPECT_EQ(text->attributesAt(text->length() - 1), bold);
}

TEST(MarkdownInterpreter, CodeBlocksHaveTheirLook) {
    const auto text = MarkdownInterpreter::interpret(QStringLiteral("```\nx\n```"));
    ASSERT_TRUE(text);
    const TextAttributes code = text->attributesAt(0);
    EXPECT_EQ(TextAttr::color(code, TextKey::ForegroundColor), QColor(0x1D, 0x1D, 0x1F));
    const auto style = TextAttr::paragraphStyle(code);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->headIndent, 16);
    EXPECT_EQ(style->firstLineHeadIndent, 16);
    EXPECT_EQ(style->paragraphSpacingBefore, 6);
    EXPECT_EQ(style->paragraphSpacing, 6);
}

TEST(MarkdownInterpreter, OnlyWebAndMailLinksSurviveAndRejectionsAreLogged) {
    test::LogCapture log;
    EXPECT_EQ(describe(MarkdownInterpreter::interpret(QStringLiteral("[x](ftp:x)"))), "none");
    EXPECT_TRUE(log.contains("Blocked link with disallowed scheme in Markdown paste "
                             "{linkTextLength=1, scheme=ftp}",
                             QStringLiteral("editor")));
    log.clear();
    EXPECT_EQ(describe(MarkdownInterpreter::interpret(
                  QStringLiteral("[run](javascript:alert(1)) [f](file:///etc/passwd) **b**"))),
              "«[run](javascript:alert(1)) [f](file:///etc/passwd) »{}«b»{B}");
    EXPECT_EQ(log.count("Blocked link with disallowed scheme"), 2);
    log.clear();
    EXPECT_EQ(describe(MarkdownInterpreter::interpret(QStringLiteral("[bad](1http:x) **b**"))),
              "«[bad](1http:x) »{}«b»{B}");
    EXPECT_TRUE(log.contains("Rejected malformed URL in Markdown paste {linkTextLength=3}"));
    // The words of a rejected link never reach the log.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("bad"))) << line.toStdString();
}

TEST(MarkdownInterpreter, DetectionLooksForAnyMarker) {
    EXPECT_TRUE(MarkdownInterpreter::looksLikeMarkdown(u"see item 3. next"));
    EXPECT_TRUE(MarkdownInterpreter::looksLikeMarkdown(u"a [ b"));
    EXPECT_TRUE(MarkdownInterpreter::looksLikeMarkdown(u"٣. arabic digit"));
    EXPECT_FALSE(MarkdownInterpreter::looksLikeMarkdown(u"3.5 and . x"));
    EXPECT_FALSE(MarkdownInterpreter::looksLikeMarkdown(u"Hello world"));
}

TEST(MarkdownInterpreter, OrderedItems) {
    using Item = std::optional<MarkdownInterpreter::OrderedItem>;
    auto parse = [](const char* line) {
        const Item item = MarkdownInterpreter::parseOrderedItem(QString::fromUtf8(line));
        return item ? QString::number(item->number) + u'|' + item->rest : QStringLiteral("none");
    };
    EXPECT_EQ(parse("2. second"), "2|second");
    EXPECT_EQ(parse("007.  spaced "), "7| spaced ");
    EXPECT_EQ(parse("1. "), "1|");
    EXPECT_EQ(parse("9223372036854775807. max"), "9223372036854775807|max");
    EXPECT_EQ(parse("9223372036854775808. over"), "none");
    EXPECT_EQ(parse("12.5 kg"), "none");
    EXPECT_EQ(parse("1."), "none");
    EXPECT_EQ(parse(". x"), "none");
    EXPECT_EQ(parse("-1. x"), "none");
    EXPECT_EQ(parse("١. x"), "none");
}

TEST(MarkdownInterpreter, InlineParseOfAnEmptyLine) {
    const auto result = MarkdownInterpreter::parseInline(QString());
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_FALSE(result.hasSpan);
    EXPECT_TRUE(MarkdownInterpreter::parseInline(QStringLiteral("`x`")).hasSpan);
}

// Lines full of unclosed openers are where a naive scan searches the rest of the line again
// at every character; the scan stays linear and the text comes through whole.
TEST(MarkdownInterpreter, LongLinesOfUnclosedOpenersStayText) {
    for (const QString& unit : {QStringLiteral("["), QStringLiteral("[a]("), QStringLiteral("[a]"),
                                QStringLiteral("*"), QStringLiteral(" *a"), QStringLiteral("a* "),
                                QStringLiteral(" **a"), QStringLiteral(" ~~a")}) {
        const QString line = unit.repeated(100000) + QStringLiteral("\n# end");
        const auto text = MarkdownInterpreter::interpret(line);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string(), unit.repeated(100000) + QStringLiteral("\nend"));
    }
}

// Each opener skips the escaped "]" after it without searching them again.
TEST(MarkdownInterpreter, LongLinesOfEscapedBracketsStayLinear) {
    const auto text = MarkdownInterpreter::interpret(QStringLiteral("[a\\]").repeated(100000));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("[a]").repeated(100000));
}

// Fences that nothing closes are told at once, not by searching the rest of the text for each.
TEST(MarkdownInterpreter, ManyUnclosedFencesStayText) {
    const QString fences = QStringLiteral("```a\n").repeated(50000);
    const auto text = MarkdownInterpreter::interpret(fences + QStringLiteral("# end"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), fences + QStringLiteral("end"));
}

TEST(MarkdownInterpreter, FixtureWithEveryConstruct) {
    QFile file(QStringLiteral(PENWICK_INTERCHANGE_FIXTURES "/constructs.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto text = MarkdownInterpreter::interpret(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(text);
    // One line of the expectation per paragraph of the result: its line feed shows as "↵".
    QString actual = describe(*text);
    actual.replace(u'\n', QStringLiteral("↵\n"));
    QFile expected(QStringLiteral(PENWICK_INTERCHANGE_FIXTURES "/constructs.expected"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(actual + u'\n', QString::fromUtf8(expected.readAll()));
}

// What the interpreter marks is what the editor keeps beside the text when it saves.
TEST(MarkdownInterpreter, StructureReachesTheAnnotations) {
    const auto text =
        MarkdownInterpreter::interpret(QStringLiteral("# T\n> q\n- [x] done\n```\nc\n```"));
    ASSERT_TRUE(text);
    ASSERT_EQ(text->string(), QStringLiteral("T\nq\n☑ done\nc"));
    const DocumentAnnotations annotations = DocumentAnnotations::extract(*text);
    using Range = DocumentAnnotations::CodableRange;
    ASSERT_EQ(annotations.headings.size(), 1);
    EXPECT_EQ(annotations.headings[0].range, (Range{0, 1}));
    EXPECT_EQ(annotations.headings[0].value, 1);
    ASSERT_EQ(annotations.blockQuotes.size(), 1);
    EXPECT_EQ(annotations.blockQuotes[0].range, (Range{2, 1}));
    ASSERT_EQ(annotations.taskItems.size(), 1);
    EXPECT_EQ(annotations.taskItems[0].range, (Range{4, 6}));
    EXPECT_TRUE(annotations.taskItems[0].value);
    ASSERT_EQ(annotations.codeBlocks.size(), 1);
    EXPECT_EQ(annotations.codeBlocks[0].range, (Range{11, 1}));
    EXPECT_TRUE(annotations.listItems.isEmpty());
}

TEST(MarkdownInterpreter, ReadsOnlyThePlainString) {
    AttributedText pasted(QStringLiteral("**b**"));
    pasted.addAttribute(TextKey::Heading, 2, pasted.fullRange());
    EXPECT_EQ(describe(MarkdownInterpreter::interpret(pasted)), "«b»{B}");
}

} // namespace
