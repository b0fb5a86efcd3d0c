#include "translation/SegmentExtractor.h"
#include "editor/core/DocumentAnnotations.h"
#include "translation/MarkerCleaner.h"
#include "translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

using namespace test;
constexpr auto angle = MarkerStyle::angleBracket;
constexpr auto square = MarkerStyle::squareBracket;

ExtractionResult extract(const AttributedText& text, MarkerStyle style = angle,
                         std::optional<QByteArray> sidecar = std::nullopt) {
    return SegmentExtractor::extract(text, sidecar, style);
}

QByteArray sidecar(const DocumentAnnotations& annotations) {
    return *annotations.encoded();
}

DocumentAnnotations::AnnotationEntry<DocumentAnnotations::MentionData>
mention(qint64 location, qint64 length, const QString& id, const QString& label) {
    return {{location, length}, {id, label, DocumentAnnotations::MentionType::user}};
}

TEST(SegmentExtractor, EmptyTextGivesEmptyResult) {
    const ExtractionResult r = extract(AttributedText(), square);
    EXPECT_EQ(r.preparedText, QString());
    EXPECT_TRUE(r.paragraphMaps.isEmpty());
    EXPECT_TRUE(r.placeholders.isEmpty());
    EXPECT_TRUE(r.softSeparators.isEmpty());
    EXPECT_EQ(r.markerStyle, square);
}

TEST(SegmentExtractor, BoldWordGetsNumberedMarkersAndProportions) {
    const ExtractionResult r = extract(rich({{"Hello", bold()}, {" world", plain()}}));
    EXPECT_EQ(r.preparedText, QStringLiteral("<pw1>Hello</pw1> world"));
    ASSERT_EQ(r.inlineFormatRuns.size(), 1);
    const InlineFormatRun& run = r.inlineFormatRuns.value(1);
    EXPECT_TRUE(run.isBold);
    EXPECT_EQ(run.originalContent, QStringLiteral("Hello"));
    EXPECT_DOUBLE_EQ(run.proportionalStart, 0.0);
    EXPECT_DOUBLE_EQ(run.proportionalEnd, 5.0 / 11.0);
    EXPECT_FALSE(r.paragraphMaps.at(0).isBold);

    const ExtractionResult sq = extract(rich({{"Hello", bold()}, {" world", plain()}}), square);
    EXPECT_EQ(sq.preparedText, QStringLiteral("[pw1]Hello[/pw1] world"));
}

TEST(SegmentExtractor, WholeParagraphFormattingMovesToTheParagraphExceptLinks) {
    const ExtractionResult allBold = extract(rich({{"Hello world", bold()}}));
    EXPECT_EQ(allBold.preparedText, QStringLiteral("Hello world"));
    EXPECT_TRUE(allBold.inlineFormatRuns.isEmpty());
    EXPECT_TRUE(allBold.paragraphMaps.at(0).isBold);

    const ExtractionResult linked = extract(rich({{"Hello world", link("https://x.test/")}}));
    EXPECT_EQ(linked.preparedText, QStringLiteral("<pw1>Hello world</pw1>"));
    EXPECT_EQ(linked.inlineFormatRuns.value(1).link, QUrl("https://x.test/"));
}

TEST(SegmentExtractor, AdjacentRunsCloseBeforeTheNextOpens) {
    const ExtractionResult r =
        extract(rich({{"ab", bold()}, {"cd", italic()}, {" rest", plain()}}));
    EXPECT_EQ(r.preparedText, QStringLiteral("<pw1>ab</pw1><pw2>cd</pw2> rest"));

    // Stretches that differ only outside the inline formatting are one run; a size change is not.
    const ExtractionResult comment = extract(
        rich({{"ab", bold()}, {"cd", with(bold(), TextKey::Comment, "t1")}, {" x", plain()}}));
    EXPECT_EQ(comment.preparedText, QStringLiteral("<pw1>abcd</pw1> x"));
    const ExtractionResult sizes =
        extract(rich({{"ab", bold()}, {"cd", bold(15)}, {" x", plain()}}));
    EXPECT_EQ(sizes.preparedText, QStringLiteral("<pw1>ab</pw1><pw2>cd</pw2> x"));
}

TEST(SegmentExtractor, TextColourNearTheDefaultIsNoFormatting) {
    const auto prepared = [](const QColor& c) {
        return extract(rich({{"ab", colored(c)}, {" cd", plain()}})).preparedText;
    };
    EXPECT_EQ(prepared(QColor(0x1D, 0x1D, 0x1F)), QStringLiteral("ab cd"));
    EXPECT_EQ(prepared(QColor(0x1D, 0x1D, 0x20)), QStringLiteral("ab cd"));
    EXPECT_EQ(prepared(QColor(0xFF, 0, 0)), QStringLiteral("<pw1>ab</pw1> cd"));
    // A font size alone is no formatting either.
    EXPECT_EQ(extract(rich({{"ab", with(plain(), TextKey::Font,
                                        QVariant::fromValue(font(TextFont::Regular, false, 20)))},
                            {" cd", plain()}}))
                  .preparedText,
              QStringLiteral("ab cd"));
}

TEST(SegmentExtractor, LineAndParagraphSeparatorsBecomeLineFeedsWithFlags) {
    const ExtractionResult soft = extract(AttributedText(QStringLiteral("one\u2028two"), plain()));
    EXPECT_EQ(soft.preparedText, QStringLiteral("one\ntwo"));
    EXPECT_EQ(soft.paragraphMaps.size(), 2);
    EXPECT_EQ(soft.softSeparators, QList<bool>{true});
    const ExtractionResult hard = extract(AttributedText(QStringLiteral("one\u2029two"), plain()));
    EXPECT_EQ(hard.softSeparators, QList<bool>{false});
}

TEST(SegmentExtractor, CarriageReturnsAreNormalisedSoFlagsMatchBreaks) {
    // "a", "b" and "c" with a CRLF and a line separator: two breaks, the second soft.
    const AttributedText text = rich({{"a\r\n", plain()}, {"b", bold()}, {"\u2028c", plain()}});
    const ExtractionResult r = extract(text);
    EXPECT_EQ(r.preparedText, QStringLiteral("a\nb\nc"));
    EXPECT_EQ(r.softSeparators, (QList<bool>{false, true}));
    ASSERT_EQ(r.paragraphMaps.size(), 3);
    EXPECT_EQ(r.paragraphMaps.at(0).originalText, QStringLiteral("a"));
    EXPECT_TRUE(r.paragraphMaps.at(1).isBold);

    // Side-car ranges follow the removed characters.
    DocumentAnnotations a;
    a.headings.append({{3, 1}, 2}); // "b" in the source with the CRLF
    const ExtractionResult withSidecar = extract(text, angle, sidecar(a));
    EXPECT_EQ(withSidecar.paragraphMaps.at(1).headingLevel, 2);
    EXPECT_FALSE(withSidecar.paragraphMaps.at(0).headingLevel.has_value());
}

TEST(SegmentExtractor, CodeBlockParagraphBecomesOneToken) {
    DocumentAnnotations a;
    a.codeBlocks.append({{6, 8}, true});
    const AttributedText text(QStringLiteral("Intro\nx = <1>;\nOutro"), plain());
    const ExtractionResult r = extract(text, angle, sidecar(a));
    EXPECT_EQ(r.preparedText, QStringLiteral("Intro\n<pwc1/>\nOutro"));
    ASSERT_EQ(r.placeholders.size(), 1);
    EXPECT_EQ(r.placeholders.at(0),
              (PlaceholderEntry{PlaceholderEntry::Kind::codeBlock, 1, QStringLiteral("<pwc1/>"),
                                QStringLiteral("x = <1>;")}));
    EXPECT_TRUE(r.paragraphMaps.at(1).isCodeBlock);
}

TEST(SegmentExtractor, MentionsAreNumberedOverTheWholeTextIncludingCodeBlocks) {
    DocumentAnnotations a;
    a.mentions.append(mention(0, 4, "u1", "@Ann"));
    a.mentions.append(mention(10, 4, "u2", "@Bob"));
    a.mentions.append(mention(15, 4, "u3", "@Cid"));
    a.codeBlocks.append({{10, 4}, true});
    const AttributedText text(QStringLiteral("@Ann hi\nx\n@Bob\n@Cid!"), plain());
    const ExtractionResult r = extract(text, angle, sidecar(a));
    EXPECT_EQ(r.preparedText, QStringLiteral("<m1/> hi\nx\n<pwc1/>\n<m3/>!"));
    const PlaceholderEntry first{PlaceholderEntry::Kind::mention, 1, "<m1/>", "@Ann"};
    const PlaceholderEntry third{PlaceholderEntry::Kind::mention, 3, "<m3/>", "@Cid"};
    EXPECT_TRUE(r.placeholders.contains(first));
    EXPECT_TRUE(r.placeholders.contains(third));
    EXPECT_EQ(r.paragraphMaps.at(0).mentionRanges.at(0).mentionId, QStringLiteral("u1"));
}

TEST(SegmentExtractor, MentionsFromAttributesWhenThereIsNoSidecar) {
    const AttributedText text =
        rich({{"Hi ", plain()}, {"@Ann", with(plain(), TextKey::Mention, "u7")}, {"!", plain()}});
    const ExtractionResult r = extract(text, square);
    EXPECT_EQ(r.preparedText, QStringLiteral("Hi [m1/]!"));
    EXPECT_EQ(r.paragraphMaps.at(0).mentionRanges.at(0).label, QStringLiteral("@Ann"));
}

TEST(SegmentExtractor, BoldRunEndingInsideAMentionClosesBeforeItsToken) {
    DocumentAnnotations a;
    a.mentions.append(mention(6, 4, "u1", "@Ann"));
    const AttributedText text = rich({{"Hello @A", bold()}, {"nn today", plain()}});
    const ExtractionResult r = extract(text, angle, sidecar(a));
    EXPECT_EQ(r.preparedText, QStringLiteral("<pw1>Hello </pw1><m1/> today"));
}

TEST(SegmentExtractor, EmojiAndShortcodesBecomeTokensButDigitsDoNot) {
    const ExtractionResult r = extract(rich(
        {{"ab", italic()}, {QStringLiteral("\U0001F600 #1* \u00A9 :grinning: :nope:"), plain()}}));
    EXPECT_EQ(r.preparedText, QStringLiteral("<pw1>ab</pw1><e1/> #1* <e2/> <e3/> :nope:"));
    const PlaceholderEntry grin{PlaceholderEntry::Kind::emoji, 1, "<e1/>",
                                QStringLiteral("\U0001F600")};
    EXPECT_TRUE(r.placeholders.contains(grin));
    // Emoji entries are listed from the last to the first.
    EXPECT_EQ(r.placeholders.first().index, 3);
}

TEST(SegmentExtractor, ImagesAreNumberedFromTheLastInEachParagraph) {
    const QByteArray png = pngBytes();
    const AttributedText text = rich({{"a", plain()},
                                      {imageChar(), image(png)},
                                      {"b", plain()},
                                      {imageChar(), image(pngBytes(Qt::blue))},
                                      {"\nc", plain()},
                                      {imageChar(), image(png, "photo.JPG")}});
    const ExtractionResult r = extract(text, square);
    EXPECT_EQ(r.preparedText, QStringLiteral("a[img2/]b[img1/]\nc[img3/]"));
    EXPECT_EQ(r.imageAttachments.value(2).imageData, png);
    EXPECT_EQ(r.imageAttachments.value(3).mime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(r.imageAttachments.size(), 3);
}

TEST(SegmentExtractor, AttachmentsThatAreNotImagesStayAsTheyAre) {
    TextAttachment table;
    table.kind = QStringLiteral("table");
    const AttributedText text =
        rich({{imageChar(), with(plain(), TextKey::Attachment, QVariant::fromValue(table))},
              {"x", plain()},
              {imageChar(), image(pngBytes())}});
    // The image keeps its own place; the table's character is not taken for it.
    EXPECT_EQ(extract(text).preparedText, imageChar() + QStringLiteral("x<img1/>"));
}

TEST(SegmentExtractor, HeadingsFromSidecarAttributeOrBoldLargeFont) {
    const AttributedText text = rich({{"Big title\n", bold(20)}, {"Small\nPlain", plain()}});
    const ExtractionResult guessed = extract(text);
    EXPECT_EQ(guessed.paragraphMaps.at(0).headingLevel, 2);
    EXPECT_FALSE(guessed.paragraphMaps.at(1).headingLevel.has_value());

    DocumentAnnotations a;
    a.headings.append({{0, 3}, 4});
    const AttributedText attributed =
        rich({{"Big", with(plain(), TextKey::Heading, 1)}, {"\nx", plain()}});
    EXPECT_EQ(extract(attributed).paragraphMaps.at(0).headingLevel, 1);
    EXPECT_EQ(extract(attributed, angle, sidecar(a)).paragraphMaps.at(0).headingLevel, 4);
    // Bytes that are not JSON count as no side-car.
    EXPECT_EQ(extract(attributed, angle, QByteArray("{nope")).paragraphMaps.at(0).headingLevel, 1);
}

TEST(SegmentExtractor, ListsQuotesAndTasksFromAttributes) {
    TextAttributes item = with(plain(), TextKey::ListLevel, 2);
    item = with(item, TextKey::ListType, QStringLiteral("bullet"));
    item = with(item, TextKey::BlockQuote, true);
    item = with(item, TextKey::TaskItem, false);
    const ExtractionResult r = extract(rich({{"item", item}}));
    const ParagraphAttributeMap& map = r.paragraphMaps.at(0);
    EXPECT_EQ(map.listLevel, 2);
    EXPECT_EQ(map.listType, QStringLiteral("bullet"));
    EXPECT_TRUE(map.isBlockQuote);
    EXPECT_EQ(map.isTaskItem, false);
    // A level without a type is no list.
    EXPECT_FALSE(
        extract(rich({{"x", with(plain(), TextKey::ListLevel, 1)}})).paragraphMaps.at(0).listLevel);
}

TEST(SegmentExtractor, RunsNeverCrossParagraphs) {
    const ExtractionResult r =
        extract(rich({{"ab ", plain()}, {"cd\nef", bold()}, {" gh", plain()}}));
    EXPECT_EQ(r.preparedText, QStringLiteral("ab <pw1>cd</pw1>\n<pw2>ef</pw2> gh"));
}

// Text the user typed that reads like our markers must come back as typed, not as formatting.
TEST(SegmentExtractor, MarkerLikeSourceTextIsProtectedAsLiterals) {
    const AttributedText text =
        rich({{"Type ", plain()}, {"<pw1>", bold()}, {" or [img2/] and < /pw1 > here", plain()}});
    const ExtractionResult a = extract(text);
    EXPECT_EQ(a.preparedText,
              QStringLiteral("Type <pw1><lit1/></pw1> or [img2/] and <lit2/> here"));
    EXPECT_TRUE(a.placeholders.contains(
        PlaceholderEntry{PlaceholderEntry::Kind::literal, 1, "<lit1/>", "<pw1>"}));
    const ExtractionResult s = extract(text, square);
    EXPECT_EQ(s.preparedText, QStringLiteral("Type [pw1]<pw1>[/pw1] or [lit1/] and < /pw1 > here"));
}

// A run boundary inside a character is moved to the character's start, not to the paragraph's
// end, so the formatting does not spread over the rest of the line.
TEST(SegmentExtractor, RunBoundaryInsideACharacterSnapsToItsStart) {
    const QString math = QStringLiteral("\U0001D400"); // one character, two UTF-16 units
    AttributedText text(QStringLiteral("ab") + math + QStringLiteral(" tail"), plain());
    text.addAttributes(bold(), {0, 3}); // ends between the two halves
    const ExtractionResult r = extract(text);
    EXPECT_EQ(r.preparedText, QStringLiteral("<pw1>ab</pw1>") + math + QStringLiteral(" tail"));
}

TEST(SegmentExtractor, MimeTypesByExtension) {
    EXPECT_EQ(SegmentExtractor::mimeType("a.JPEG"), QStringLiteral("image/jpeg"));
    EXPECT_EQ(SegmentExtractor::mimeType("a.tif"), QStringLiteral("image/tiff"));
    EXPECT_EQ(SegmentExtractor::mimeType("a.txt"), std::nullopt);
    EXPECT_EQ(SegmentExtractor::mimeType(""), std::nullopt);
}

TEST(MarkerCleaner, RemovesWhitespaceInsideOurMarkersOnly) {
    struct Case {
        const char* in;
        const char* out;
        MarkerStyle style;
    };
    const Case cases[] = {
        {"plain text", "plain text", angle},
        {"< pw1>Hallo< /pw1>", "<pw1>Hallo</pw1>", angle},
        {"<pw1 >Hallo</pw1 >", "<pw1>Hallo</pw1>", angle},
        {"<e2 />", "<e2/>", angle},
        {"< e2/>", "<e2/>", angle},
        {"< img1/ >", "<img1/ >", angle},
        {"<pw12>", "<pw12>", angle},
        {"a < b and c >", "a < b and c >", angle},
        {"<div2 >", "<div2 >", angle},
        {"[ /pw3]", "[/pw3]", square},
        {"[m1 /]", "[m1/]", square},
        {"[pw1 Hallo", "[pw1]Hallo", square},
        {"[pw12]", "[pw12]", square},
        {"[Schritt2 von 3]", "[Schritt2 von 3]", square},
        {"[ lit4/]", "[lit4/]", square},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        const QString out = c.style == angle ? MarkerCleaner::cleanAngleMarkers(in)
                                             : MarkerCleaner::cleanSquareMarkers(in);
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.in;
    }
}

} // namespace
} // namespace penwick
