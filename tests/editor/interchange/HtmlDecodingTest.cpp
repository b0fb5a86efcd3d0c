#include "editor/interchange/HtmlDecoding.h"
#include "HtmlTestSupport.h"
#include "editor/interchange/HtmlImageSources.h"
#include "editor/interchange/HtmlNestingScan.h"
#include "editor/interchange/ParsedHtml.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

QByteArray utf16(const QString& text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString expected;
};

class HtmlDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(HtmlDecode, ReadsTheCharsetTheBytesCarry) {
    EXPECT_EQ(HtmlDecoding::decode(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlDecode,
    testing::Values(
        DecodeCase{"utf8Bom", "\xEF\xBB\xBF<p>caf\xC3\xA9</p>", QString::fromUtf8("<p>café</p>")},
        DecodeCase{"bomWinsOverDeclaration",
                   "\xEF\xBB\xBF<meta charset=windows-1252><p>\xC3\xA9</p>",
                   QString::fromUtf8("<meta charset=windows-1252><p>é</p>")},
        DecodeCase{"utf16LeBom",
                   "\xFF\xFE" + utf16(QString::fromUtf8("<p>é😀</p>"), QStringConverter::Utf16LE),
                   QString::fromUtf8("<p>é😀</p>")},
        DecodeCase{"utf16BeBom",
                   "\xFE\xFF" + utf16(QString::fromUtf8("<p>é😀</p>"), QStringConverter::Utf16BE),
                   QString::fromUtf8("<p>é😀</p>")},
        DecodeCase{"utf16WithoutBom",
                   utf16(QString::fromUtf8("<html><p>Grüße</p></html>"), QStringConverter::Utf16LE),
                   QString::fromUtf8("<html><p>Grüße</p></html>")},
        DecodeCase{"declaredWindows1252", "<meta charset=\"windows-1252\"><p>\x80 \x93q\x94</p>",
                   QString::fromUtf8("<meta charset=\"windows-1252\"><p>€ “q”</p>")},
        // Browsers read a page labelled Latin-1 as Windows-1252.
        DecodeCase{"declaredLatin1",
                   "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">"
                   "\x96",
                   QString::fromUtf8("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                     "charset=ISO-8859-1\">–")},
        DecodeCase{"declaredOtherCharset", "<meta charset='koi8-r'>\xF0\xD2\xC9",
                   QString::fromUtf8("<meta charset='koi8-r'>При")},
        DecodeCase{"declarationInCommentIgnored",
                   "<!-- <meta charset=koi8-r> --><meta charset=utf-8>\xD0\x9F",
                   QString::fromUtf8("<!-- <meta charset=koi8-r> --><meta charset=utf-8>П")},
        DecodeCase{"validUtf8", "<p>caf\xC3\xA9 \xF0\x9F\x98\x80</p>",
                   QString::fromUtf8("<p>café 😀</p>")},
        DecodeCase{"invalidUtf8IsWindows1252", "<p>\x93quoted\x94 caf\xE9 \x80</p>",
                   QString::fromUtf8("<p>“quoted” café €</p>")},
        DecodeCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- nesting estimate

struct NestingCase {
    const char* name;
    QByteArray html;
    int maxDepth;
};

class HtmlNesting : public testing::TestWithParam<NestingCase> {};

TEST_P(HtmlNesting, EstimatesTheDepthOfTheTreeBuilder) {
    const HtmlNestingEstimate estimate = estimateHtmlNesting(GetParam().html, 1000, 1'000'000);
    EXPECT_EQ(estimate.maxDepth, GetParam().maxDepth);
    EXPECT_FALSE(estimate.exceeded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlNesting,
    testing::Values(
        NestingCase{"nested", "<div><div><span>x</span></div></div>", 5},
        NestingCase{"voidElements", "<p>a<br><img src=x><hr><input></p>", 3},
        NestingCase{"unclosedParagraphsAndItems",
                    QByteArray("<p>a").repeated(50) + QByteArray("<ul><li>x").repeated(1) +
                        QByteArray("<li>y").repeated(50),
                    4},
        NestingCase{"unclosedCellsAndRows",
                    "<table>" + QByteArray("<tr><td>a<td>b").repeated(50) + "</table>", 5},
        NestingCase{"rawTextIsNotMarkup",
                    "<script>" + QByteArray("<div>").repeated(50) +
                        "</script><textarea><div>"
                        "</textarea>",
                    3},
        NestingCase{"quotedGreaterThan", "<div title=\"a>b<div>\"><span>x</span></div>", 4},
        NestingCase{"selfClosingOnlyInsideSvg",
                    "<svg>" + QByteArray("<path/>").repeated(50) + "</svg>" +
                        QByteArray("<div/>").repeated(3),
                    5},
        NestingCase{"endTagStopsAtScope", "<div><table><tr><td><div></div></td></tr></table></div>",
                    7},
        NestingCase{"commentsAreSkipped", "<!-- <div><div> --><p>x</p>", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlNestingLimits, StopsAtEitherLimit) {
    const QByteArray deep = QByteArray("<div>").repeated(600);
    EXPECT_TRUE(estimateHtmlNesting(deep, 512, 1'000'000'000).exceeded);
    EXPECT_FALSE(estimateHtmlNesting(deep, 700, 1'000'000'000).exceeded);
    const QByteArray wide =
        QByteArray("<div>").repeated(100) + QByteArray("<b></b>").repeated(5000);
    EXPECT_TRUE(estimateHtmlNesting(wide, 512, 500'000).exceeded);
}

// ---- the parse's own budget

QString parseError(const QByteArray& html, const ParsedHtml::Limits& limits) {
    auto parsed = ParsedHtml::parse(html, limits);
    if (const QString* error = std::get_if<QString>(&parsed))
        return *error;
    return std::get<std::unique_ptr<ParsedHtml>>(parsed)->body() ? "body" : "no body";
}

TEST(GumboDocumentLimits, AbandonsAParseOverItsBudgetAndFreesWhatItHad) {
    const QByteArray html = QByteArray("<p>some <b>text</b></p>").repeated(2000);
    EXPECT_EQ(parseError(html, {}), "body");
    ParsedHtml::Limits memory;
    memory.baseAllocationBytes = 100'000;
    memory.allocationBytesPerInputByte = 0;
    EXPECT_EQ(parseError(html, memory), "the parse needed more memory than its budget");
    ParsedHtml::Limits time;
    time.baseTime = std::chrono::milliseconds(0);
    time.timePerMegabyte = std::chrono::milliseconds(0);
    EXPECT_EQ(parseError(html, time), "the parse took longer than its budget");
    EXPECT_EQ(parseError("<frameset></frameset>", {}), "no body");
}

// Whatever a caller puts in a srcset, each candidate reads back as the one address it was given.
TEST(HtmlImageSources, AReplacedCandidateStaysOneAddress) {
    auto images = HtmlImageSources::read(R"(<img srcset="a.png 1x, b.png 2x">)");
    ASSERT_TRUE(images);
    // An img without a src has one to give, after what it holds.
    ASSERT_EQ(images->sources(), (QStringList{"a.png", "b.png", ""}));
    EXPECT_EQ(images->kind(0), HtmlImageSources::Kind::srcsetCandidate);
    EXPECT_EQ(images->kind(2), HtmlImageSources::Kind::src);
    images->replace(0, "https://e.example/a b,");
    images->replace(1, "data:image/png;base64,AA,");
    const auto again = HtmlImageSources::read(images->html());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sources(),
              (QStringList{"https://e.example/a%20b%2C", "data:image/png;base64,AA%2C", ""}))
        << images->html().toStdString();
}

} // namespace
