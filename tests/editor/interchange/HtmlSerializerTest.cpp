#include "editor/interchange/HTMLSerializer.h"
#include "HtmlTestSupport.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

const QString P = QStringLiteral("<p style=\"font-size: 13px;\">");

QString html(const AttributedText& text) {
    return HTMLSerializer::serialize(text, DocumentAnnotations::extract(text));
}

QString html(const QString& plain) {
    return html(AttributedText(plain, base()));
}

// ---- blocks

struct BlockCase {
    const char* name;
    AttributedText text;
    QString expected;
};

class SerializerBlocks : public testing::TestWithParam<BlockCase> {};

TEST_P(SerializerBlocks, WritesTheBlock) {
    EXPECT_EQ(html(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerializerBlocks,
    testing::Values(
        BlockCase{"empty", AttributedText(), ""},
        BlockCase{"onlyBreaks", AttributedText("\n\n \n", base()), ""},
        BlockCase{"paragraphs", AttributedText("One\n\nTwo", base()),
                  P + "One</p>\n" + P + "Two</p>"},
        BlockCase{"lineSeparator", AttributedText("\u2028", base()), P + "<br></p>"},
        BlockCase{"heading", document({line("Title", {{TextKey::Heading, 1}}), line("Body")}),
                  "<h1>Title</h1>\n" + P + "Body</p>"},
        BlockCase{"emptyHeading", document({line("", {{TextKey::Heading, 2}}), line("x")}),
                  "<h2></h2>\n" + P + "x</p>"},
        BlockCase{"headingClamped", document({line("Deep", {{TextKey::Heading, 9}})}),
                  "<h6>Deep</h6>"},
        BlockCase{"codeBlockIgnoresInlineFormatting",
                  document({line({bold("a<b"), run("\u2028&")}, {{TextKey::CodeBlock, true}}),
                            line("", {{TextKey::CodeBlock, true}}),
                            line("end", {{TextKey::CodeBlock, true}})}),
                  "<pre><code>a&lt;b\u2028&amp;\n\nend</code></pre>"},
        BlockCase{"codeBlocksApart",
                  document({line("a", {{TextKey::CodeBlock, true}}), line("plain"),
                            line("b", {{TextKey::CodeBlock, true}})}),
                  "<pre><code>a</code></pre>\n" + P + "plain</p>\n<pre><code>b</code></pre>"},
        BlockCase{"quoteLinesWithEmptyLine",
                  document({line("one", {{TextKey::BlockQuote, true}}),
                            line("", {{TextKey::BlockQuote, true}}),
                            line({bold("two")}, {{TextKey::BlockQuote, true}})}),
                  "<blockquote><p>one</p><p></p><p><strong>two</strong></p></blockquote>"},
        BlockCase{"headingWinsOverList",
                  document({line("• Both", {{TextKey::Heading, 3},
                                             {TextKey::ListLevel, 1},
                                             {TextKey::ListType, "bullet"}})}),
                  "<h3>• Both</h3>"},
        BlockCase{"headingSpanningTwoParagraphs",
                  [] {
                      AttributedText t("A\nB\n", base());
                      t.addAttribute(TextKey::Heading, 1, {1, 2});
                      return t;
                  }(),
                  "<h1>A</h1>\n<h1>B</h1>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- lists

struct ListCase {
    const char* name;
    AttributedText text;
    QString expected;
};

class SerializerLists : public testing::TestWithParam<ListCase> {};

TEST_P(SerializerLists, WritesTheList) {
    EXPECT_EQ(html(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerializerLists,
    testing::Values(
        ListCase{"nestedBulletsByMarker", AttributedText("• One\n◦ Two\n• Three\n", base()),
                 "<ul><li>One<ul><li>Two</li></ul></li><li>Three</li></ul>"},
        ListCase{"thirdLevelMarker", AttributedText("▪ deep", base()),
                 "<ul><ul><ul><li>deep</li></ul></li></ul></li></ul>"},
        ListCase{"bulletWithoutSpaceIsText", AttributedText("•tight", base()), P + "•tight</p>"},
        ListCase{"orderedMarkers", AttributedText("1. one\nb. two\niv. three\n12. four\n", base()),
                 "<ol><li>one</li><li>two</li><li>three</li><li>four</li></ol>"},
        ListCase{"notMarkers", AttributedText("ab. x\nA. x\nIV. x\n1.x\nvivix. x\n", base()),
                 P + "ab. x</p>\n" + P + "A. x</p>\n" + P + "IV. x</p>\n" + P + "1.x</p>\n" + P +
                     "vivix. x</p>"},
        ListCase{
            "kindsMakeSeparateLists",
            document({line("• a", listItem(1, "bullet")), line("☐ b", listItem(1, "task", false))}),
            "<ul><li>a</li></ul>\n<ul><li><input type=\"checkbox\" disabled> b</li></ul>"},
        ListCase{"tasksCheckedAndUnchecked",
                 document({line("☑ done", listItem(1, "task", true)),
                           line("☐ open", listItem(1, "task", false))}),
                 "<ul><li><input type=\"checkbox\" checked disabled> done</li><li><input "
                 "type=\"checkbox\" disabled> open</li></ul>"},
        ListCase{"taskWithoutCheckedStateIsUnchecked", document({line("☐ x", listItem(1, "task"))}),
                 "<ul><li><input type=\"checkbox\" disabled> x</li></ul>"},
        ListCase{"taskFromTaskItemsOnly",
                 document({line("☒ crossed", {{TextKey::TaskItem, true}})}),
                 "<ul><li><input type=\"checkbox\" checked disabled> crossed</li></ul>"},
        ListCase{"levelJumpOpensOneListPerStep",
                 document({line("• a", listItem(1, "bullet")), line("▪ c", listItem(3, "bullet")),
                           line("• d", listItem(1, "bullet"))}),
                 "<ul><li>a<ul><ul><li>c</li></ul></li></ul></li><li>d</li></ul>"},
        ListCase{
            "orderedFromAnnotationsWithLetterMarkers",
            document({line("1. a", listItem(1, "ordered")), line("a. b", listItem(2, "ordered")),
                      line("2. c", listItem(1, "ordered"))}),
            "<ol><li>a<ol><li>b</li></ol></li><li>c</li></ol>"},
        ListCase{"emptyItemKeepsItsPlace", AttributedText("• \n• x", base()),
                 "<ul><li></li><li>x</li></ul>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- inline

TEST(SerializerInline, WrapsInTheFixedOrderAndEscapes) {
    const AttributedText text = run("<all & \"ten\">", [](TextAttributes& a) {
        TextFont font = *TextAttr::font(a);
        font.weight = TextFont::Bold;
        font.italic = true;
        font.monospace = true;
        a.insert(TextKey::Font, QVariant::fromValue(font));
        a.insert(TextKey::UnderlineStyle, 1);
        a.insert(TextKey::StrikethroughStyle, 2);
        a.insert(TextKey::Superscript, -1);
        a.insert(TextKey::RoundedHighlight, QColor(Qt::yellow));
        a.insert(TextKey::Link, QUrl("https://example.com/?a=1&b=\"2\""));
    });
    EXPECT_EQ(html(text),
              P + "<a href=\"https://example.com/?a=1&amp;b=%222%22\"><mark><sub><code><s><u><em>"
                  "<strong>&lt;all &amp; &quot;ten&quot;&gt;</strong></em></u></s></code></sub>"
                  "</mark></a></p>");
}

TEST(SerializerInline, WritesApostrophesTabsAndTextBeyondTheBmpUnchanged) {
    EXPECT_EQ(html(QString::fromUtf8("it's\tfine 😀 𝄞")),
              P + QString::fromUtf8("it's\tfine 😀 𝄞</p>"));
}

TEST(SerializerInline, RunsThatDifferOnlyInUnreadAttributesCloseAndReopen) {
    AttributedText text = bold("red");
    text.append(bold("blue"));
    text.addAttribute(TextKey::ForegroundColor, QColor(Qt::red), {0, 3});
    EXPECT_EQ(html(text), P + "<strong>red</strong><strong>blue</strong></p>");
}

struct LinkCase {
    QVariant link;
    bool written;
};

class SerializerLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(SerializerLinks, KeepsOnlyAllowedSchemes) {
    const AttributedText text = with("go", TextKey::Link, GetParam().link);
    const QString out = html(text);
    EXPECT_EQ(out.contains("<a href="), GetParam().written) << out.toStdString();
    EXPECT_TRUE(out.contains(">go<"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SerializerLinks,
                         testing::Values(LinkCase{QUrl("https://a.example"), true},
                                         LinkCase{QString("mailto:me@example.com"), true},
                                         LinkCase{QString("HTTP://CAPS.example"), true},
                                         LinkCase{QUrl("ftp://files.example"), false},
                                         LinkCase{QString("javascript:alert(1)"), false},
                                         LinkCase{QString("no scheme"), false},
                                         LinkCase{QString(), false}));

TEST(SerializerInline, SearchHighlightsAreWrittenAsMarks) {
    // The serializer writes what the text carries; keeping search highlights out of copied text
    // is the search feature's part.
    EXPECT_EQ(html(with("hit", TextKey::RoundedHighlight, QColor(Qt::yellow))),
              P + "<mark>hit</mark></p>");
}

// ---- images

QString imageSource(const QString& out) {
    const qsizetype start = out.indexOf("src=\"") + 5;
    return out.mid(start, out.indexOf(u'"', start) - start);
}

TEST(SerializerImages, WritesTheBytesAsADataUriOfTheirOwnType) {
    const QByteArray png = pngBytes(4, 3);
    const QByteArray jpeg = pngBytes(4, 3, "JPEG");
    const AttributedText text = document(
        {line({run("a"), imageRun(png), imageRun(png)}), line({imageRun(jpeg, "image/png")})});
    const QString out = html(text);
    EXPECT_EQ(out.count("alt=\"Image\" style=\"max-width: 500px; height: auto;\">"), 3)
        << "two equal neighbours are two images";
    EXPECT_TRUE(out.contains("data:image/png;base64," + QString::fromLatin1(png.toBase64())));
    EXPECT_TRUE(out.contains("data:image/jpeg;base64," + QString::fromLatin1(jpeg.toBase64())))
        << "a JPEG labelled PNG is named as what it is";
    EXPECT_FALSE(out.contains(AttachmentCharacter));
}

TEST(SerializerImages, ConvertsOtherRasterFormatsToPng) {
    const QString out =
        html(document({line({imageRun(pngBytes(5, 2, "PPM"), "image/x-portable-pixmap")})}));
    const QString source = imageSource(out);
    ASSERT_TRUE(source.startsWith("data:image/png;base64,")) << out.toStdString();
    QImage image;
    ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(source.mid(22).toLatin1()), "PNG"));
    EXPECT_EQ(image.size(), QSize(5, 2));
}

TEST(SerializerImages, LeavesOutImagesOverTheCapAndAttachmentsWithoutImageBytes) {
    QByteArray exact = pngBytes(2, 2);
    exact.append(QByteArray(HTMLSerializer::MaxImageBytes - exact.size(), '\0'));
    EXPECT_TRUE(html(imageRun(exact)).contains("<img")) << "exactly the cap is still written";
    exact.append('\0');
    EXPECT_FALSE(html(imageRun(exact)).contains("<img"));

    TextAttachment table;
    table.kind = QStringLiteral("table");
    table.contents = "cells";
    AttributedText withTable = run("x");
    withTable.append(QString(AttachmentCharacter),
                     {{TextKey::Attachment, QVariant::fromValue(table)}});
    EXPECT_EQ(html(withTable), P + "x</p>");
    EXPECT_FALSE(html(imageRun("not an image")).contains("<img"));
}

} // namespace
