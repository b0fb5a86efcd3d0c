#include "support/LogCapture.h"
#include "translation/AttributedStringReconstructor.h"
#include "translation/SegmentExtractor.h"
#include "translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

using namespace test;
using R = AttributedStringReconstructor;

InlineFormatRun boldRun(double start = 0, double end = 1) {
    InlineFormatRun run;
    run.isBold = true;
    run.proportionalStart = start;
    run.proportionalEnd = end;
    return run;
}

InlineFormatRun italicRun() {
    InlineFormatRun run;
    run.isItalic = true;
    run.proportionalEnd = 1;
    return run;
}

ExtractionResult runs(QMap<qint64, InlineFormatRun> table) {
    ExtractionResult e;
    e.inlineFormatRuns = std::move(table);
    return e;
}

// Which characters of the paragraph ended bold, as a string of 'b' and '.'.
QString boldMap(const AttributedText& text) {
    QString out;
    for (qsizetype i = 0; i < text.length(); ++i) {
        out.append(isBoldAt(text, i) ? u'b' : u'.');
    }
    return out;
}

TEST(Reconstructor, EmptyAnswerGivesEmptyResult) {
    const TranslationResult r = R::reconstruct(QString(), ExtractionResult());
    EXPECT_TRUE(r.attributedString.isEmpty());
    EXPECT_EQ(r.plainText, QString());
    EXPECT_FALSE(r.rtfData);
    EXPECT_FALSE(r.annotationsData);
}

TEST(Reconstructor, MarkerPairsDegradeAsDescribed) {
    struct Case {
        const char* answer;
        const char* text;
        const char* bold;
        QMap<qint64, InlineFormatRun> table;
    };
    const Case cases[] = {
        {"<pw1>Hallo</pw1> Welt", "Hallo Welt", "bbbbb.....", {{1, boldRun()}}},
        // Emptied pair: the run's place in the source, in a text without the markers.
        {"<pw1></pw1>Hallo Welt", "Hallo Welt", "bbbbb.....", {{1, boldRun(0, 0.5)}}},
        // Never closed: the same, over the finished text.
        {"<pw1>Hallo Welt", "Hallo Welt", ".....bbbbb", {{1, boldRun(0.5, 1)}}},
        // Opening lost: nothing.
        {"Hallo</pw1> Welt", "Hallo Welt", "..........", {{1, boldRun()}}},
        // No run for the number: the markers go, nothing is applied.
        {"<pw9>Hallo</pw9> Welt", "Hallo Welt", "..........", {{1, boldRun()}}},
        // A number used twice in a row formats both.
        {"<pw1>a</pw1>b<pw1>c</pw1>", "abc", "b.b", {{1, boldRun()}}},
        // Opened twice: the later opening counts.
        {"<pw1>a<pw1>b</pw1>", "ab", ".b", {{1, boldRun()}}},
        // Leading zeros are read as the number.
        {"<pw007>ab</pw7>c", "abc", "bb.", {{7, boldRun()}}},
        // Capital letters or other digits are no marker.
        {"<PW1>ab</PW1>", "<PW1>ab</PW1>", ".............", {{1, boldRun()}}},
        {"<pw\u0661>ab", "<pw\u0661>ab", ".......", {{1, boldRun()}}},
        {"<pw99999999999999999999>ab",
         "<pw99999999999999999999>ab",
         "..........................",
         {{1, boldRun()}}},
    };
    for (const Case& c : cases) {
        const TranslationResult r = R::reconstruct(QString::fromUtf8(c.answer), runs(c.table));
        EXPECT_EQ(r.plainText, QString::fromUtf8(c.text)) << c.answer;
        EXPECT_EQ(boldMap(r.attributedString), QString::fromUtf8(c.bold)) << c.answer;
    }
}

TEST(Reconstructor, OuterRunAppliedLastTakesTheFontOfItsFirstCharacter) {
    const TranslationResult r = R::reconstruct(QStringLiteral("<pw1>a<pw2>b</pw2>c</pw1>"),
                                               runs({{1, boldRun()}, {2, italicRun()}}));
    EXPECT_EQ(r.plainText, QStringLiteral("abc"));
    EXPECT_TRUE(isBoldAt(r.attributedString, 1));
    EXPECT_FALSE(isItalicAt(r.attributedString, 1));
}

TEST(Reconstructor, ProportionalSpansAreRoundedAndClamped) {
    EXPECT_EQ(R::proportionalRange(boldRun(0.25, 0.75), 10), (TextRange{3, 5}));
    EXPECT_EQ(R::proportionalRange(boldRun(0.8, 2.0), 10), (TextRange{8, 2}));
    EXPECT_EQ(R::proportionalRange(boldRun(0.5, 0.2), 10), (TextRange{5, 0}));
    EXPECT_EQ(R::proportionalRange(boldRun(0.5, 1), 0), (TextRange{0, 0}));
}

TEST(Reconstructor, FormatRangeOutsideTheParagraphIsSkippedWithAWarning) {
    LogCapture log;
    // An emptied pair written with leading zeros: its fallback span is measured against more text
    // than is left once the markers are gone.
    const TranslationResult r =
        R::reconstruct(QStringLiteral("<pw0001></pw1>ab"), runs({{1, boldRun(0, 1)}}));
    EXPECT_EQ(r.plainText, QStringLiteral("ab"));
    EXPECT_EQ(boldMap(r.attributedString), QStringLiteral(".."));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Format range out of bounds {length=2, range={0, 5}}")));
}

TEST(Reconstructor, TokensComeBackOnceAndRestoredTextIsNotReadAgain) {
    ExtractionResult e;
    e.placeholders = {
        {PlaceholderEntry::Kind::mention, 1, "<m1/>", "@Ann <e1/>"},
        {PlaceholderEntry::Kind::emoji, 1, "<e1/>", QStringLiteral("\U0001F600")},
        {PlaceholderEntry::Kind::literal, 1, "<lit1/>", "<pw1>"},
    };
    MentionPlaceholder m;
    m.mentionId = QStringLiteral("u1");
    m.label = QStringLiteral("@Ann <e1/>");
    ParagraphAttributeMap map;
    map.mentionRanges = {m};
    e.paragraphMaps = {map};
    e.inlineFormatRuns = {{1, boldRun()}};
    const TranslationResult r =
        R::reconstruct(QStringLiteral("<m1/> sagt <lit1/> und <m1/> <e1/>"), e);
    EXPECT_EQ(r.plainText, QStringLiteral("@Ann <e1/> sagt <pw1> und @Ann <e1/> \U0001F600"));
    EXPECT_EQ(boldMap(r.attributedString).count(u'b'), 0);
    // The mention attribute goes to the first occurrence of the label only.
    EXPECT_EQ(r.attributedString.attribute(TextKey::Mention, 0).toString(), QStringLiteral("u1"));
    EXPECT_FALSE(r.attributedString.attribute(TextKey::Mention, 25).isValid());
}

TEST(Reconstructor, RestoredTokenTakesTheFormattingAroundIt) {
    ExtractionResult e = runs({{1, boldRun()}});
    e.placeholders = {{PlaceholderEntry::Kind::emoji, 1, "<e1/>", QStringLiteral("\u00A9")}};
    const TranslationResult r = R::reconstruct(QStringLiteral("x <pw1>a<e1/>b</pw1>"), e);
    EXPECT_EQ(r.plainText, QStringLiteral("x a\u00A9b"));
    EXPECT_EQ(boldMap(r.attributedString), QStringLiteral("..bbb"));
}

TEST(Reconstructor, ParagraphsGetTheirMapsSeparatorsAndBlocks) {
    ExtractionResult e;
    ParagraphAttributeMap heading;
    heading.originalText = "T";
    heading.headingLevel = 7;
    ParagraphAttributeMap quoteItem;
    quoteItem.originalText = "q";
    quoteItem.isBlockQuote = true;
    quoteItem.listLevel = 2;
    quoteItem.listType = QStringLiteral("ordered");
    ParagraphAttributeMap code;
    code.isCodeBlock = true;
    e.paragraphMaps = {heading, quoteItem, code};
    e.softSeparators = {true, false};
    e.placeholders = {{PlaceholderEntry::Kind::codeBlock, 1, "<pwc1/>", "int <pw1>x</pw1>;"}};
    e.inlineFormatRuns = {{1, boldRun()}};
    const TranslationResult r = R::reconstruct(QStringLiteral("Titel\nZitat\n<pwc1/>\nmehr"), e);
    EXPECT_EQ(r.plainText, QStringLiteral("Titel\u2028Zitat\nint <pw1>x</pw1>;\nmehr"));
    const AttributedText& t = r.attributedString;
    EXPECT_EQ(t.attribute(TextKey::Heading, 0).toInt(), 7);
    EXPECT_EQ(fontAt(t, 0), R::baseFont());
    EXPECT_EQ(t.attribute(TextKey::ListType, 6).toString(), QStringLiteral("ordered"));
    const auto style = TextAttr::paragraphStyle(t.attributesAt(6));
    ASSERT_TRUE(style);
    EXPECT_DOUBLE_EQ(style->headIndent, 28 + 24);
    EXPECT_DOUBLE_EQ(style->paragraphSpacingBefore, 4);
    // The code block's source comes back as written, its markers untouched.
    EXPECT_TRUE(t.attribute(TextKey::CodeBlock, 14).toBool());
    EXPECT_TRUE(fontAt(t, 14).monospace);
    EXPECT_FALSE(isBoldAt(t, 17));
    // The extra paragraph has the default look.
    EXPECT_EQ(fontAt(t, t.length() - 1), R::baseFont());
    EXPECT_TRUE(r.rtfData.has_value());
    EXPECT_TRUE(r.annotationsData.has_value());
}

TEST(Reconstructor, ImageTokensBecomeAttachmentsOrStayWithAWarning) {
    LogCapture log;
    ExtractionResult e;
    e.markerStyle = MarkerStyle::squareBracket;
    e.imageAttachments = {{1, {pngBytes(), QStringLiteral("image/png")}},
                          {2, {QByteArray("not an image"), QStringLiteral("image/png")}}};
    const TranslationResult r = R::reconstruct(QStringLiteral("a[img1/]b[img2/]c[img3/]"), e);
    EXPECT_EQ(r.plainText, QStringLiteral("a") + imageChar() + QStringLiteral("b[img2/]c[img3/]"));
    const auto attachment = TextAttr::attachment(r.attributedString.attributesAt(1));
    ASSERT_TRUE(attachment);
    EXPECT_TRUE(attachment->fileName.endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(log.contains(QStringLiteral("AI dropped image token {index=3}")));
    EXPECT_TRUE(log.contains(QStringLiteral("Image blob unrenderable {index=2, mime=image/png}")));
}

} // namespace
} // namespace penwick
