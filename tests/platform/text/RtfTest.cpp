#include "platform/text/Rtf.h"
#include "TextTestSupport.h"
#include "platform/text/RichTextPackage.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

const TextFont kBody{QStringLiteral("Helvetica"), 12};

TextAttributes body(TextAttributes extra = {}) {
    extra.insert(TextKey::Font,
                 QVariant::fromValue(extra.contains(TextKey::Font)
                                         ? extra.value(TextKey::Font).value<TextFont>()
                                         : kBody));
    return extra;
}

QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QByteArray jpegBytes() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return buffer.data();
}

TextAttachment imageAttachment(const QByteArray& bytes, const QString& mime,
                               const QString& fileName, QSizeF size) {
    return TextAttachment{QString(), bytes, mime, fileName, size};
}

AttributedText attachmentText(const TextAttachment& attachment) {
    return AttributedText(QString(AttachmentCharacter),
                          body({{TextKey::Attachment, QVariant::fromValue(attachment)}}));
}

ParagraphStyle fullParagraphStyle() {
    ParagraphStyle style;
    style.alignment = ParagraphStyle::Justified;
    style.headIndent = 36;
    style.firstLineHeadIndent = 18;
    style.tailIndent = 12;
    style.paragraphSpacingBefore = 6;
    style.paragraphSpacing = 14;
    style.minimumLineHeight = 22;
    style.maximumLineHeight = 22;
    style.tabStops = {{72, TabStop::Left}, {144, TabStop::Right}, {200, TabStop::Center}};
    return style;
}

// The terminator shares the link's other attributes: it must keep them once the link closes.
AttributedText linkThenParagraphEnd() {
    AttributedText text("link\nnext",
                        body({{TextKey::Font, QVariant::fromValue(kBody.withBold(true))}}));
    text.addAttribute(TextKey::Link, QUrl("https://example.com/"), {0, 4});
    return text;
}

AttributedText roundTrip(const AttributedText& text) {
    const auto read = RtfReader::read(RtfWriter::write(text));
    EXPECT_TRUE(read.has_value());
    return read.value_or(AttributedText());
}

std::optional<AttributedText> readRtf(const char* rtf) {
    return RtfReader::read(QByteArray(rtf));
}

} // namespace

TEST(Rtf, RoundTripsWhatRtfCarries) {
    ParagraphStyle multiple;
    multiple.lineHeightMultiple = 1.5;
    multiple.alignment = ParagraphStyle::Center;
    ParagraphStyle atLeast;
    atLeast.minimumLineHeight = 18;
    atLeast.lineSpacing = 2.5;
    atLeast.alignment = ParagraphStyle::Right;

    struct Case {
        const char* name;
        AttributedText text;
    };
    const QList<Case> cases{
        {"plain", AttributedText("Just text.", body())},
        {"bold",
         AttributedText("b", body({{TextKey::Font, QVariant::fromValue(kBody.withBold(true))}}))},
        {"italic",
         AttributedText("i", body({{TextKey::Font, QVariant::fromValue(kBody.withItalic(true))}}))},
        {"size and family",
         AttributedText("s",
                        body({{TextKey::Font, QVariant::fromValue(TextFont{"Georgia", 17.5})}}))},
        {"monospace",
         AttributedText("m", body({{TextKey::Font, QVariant::fromValue(TextFont{"Menlo", 11, 400,
                                                                                false, true})}}))},
        {"underline", AttributedText("u", body({{TextKey::UnderlineStyle, 1}}))},
        {"double underline", AttributedText("u", body({{TextKey::UnderlineStyle, 9}}))},
        {"strikethrough", AttributedText("s", body({{TextKey::StrikethroughStyle, 1}}))},
        {"superscript", AttributedText("2", body({{TextKey::Superscript, 1}}))},
        {"subscript", AttributedText("2", body({{TextKey::Superscript, -1}}))},
        {"foreground",
         AttributedText("c", body({{TextKey::ForegroundColor, QColor(200, 10, 30)}}))},
        {"background",
         AttributedText("c", body({{TextKey::BackgroundColor, QColor(255, 240, 0)}}))},
        {"link", AttributedText(
                     "site", body({{TextKey::Link, QUrl("https://example.com/a?b=c&d=%7Be%7D")}}))},
        {"paragraph style",
         AttributedText("para\n", body({{TextKey::ParagraphStyle,
                                         QVariant::fromValue(fullParagraphStyle())}}))},
        {"line height multiple",
         AttributedText("x", body({{TextKey::ParagraphStyle, QVariant::fromValue(multiple)}}))},
        {"line height minimum",
         AttributedText("x", body({{TextKey::ParagraphStyle, QVariant::fromValue(atLeast)}}))},
        {"beyond the BMP",
         AttributedText(QString::fromUtf8("smile 😀, clef 𝄞, 漢字, é€™ \\{}"), body())},
        {"line break and tab", AttributedText(QString::fromUtf8("a\u2028b\tc"), body())},
        {"non-Latin font family",
         AttributedText("f",
                        body({{TextKey::Font, QVariant::fromValue(TextFont{"微软雅黑", 12})}}))},
        {"paragraph end after a link", linkThenParagraphEnd()},
        {"png image",
         attachmentText(imageAttachment(pngBytes(4, 3), "image/png", "image.png", QSizeF(40, 30)))},
        {"jpeg image",
         attachmentText(imageAttachment(jpegBytes(), "image/jpeg", "image.jpg", QSizeF(8, 6)))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundTrip(c.text), c.text) << c.name;
    }
}

// Text is written eight units at a time while they need no escape: each unit that does, at any
// place among plain ones, comes back as it was; and several runs linking to one target each
// link to it.
TEST(Rtf, RoundTripsEveryKindOfCharacterWhereverItStands) {
    const QList<char16_t> units{u'\\', u'{',  u'}',   u'\t',  0x7F,   0x1F,   0x80, 0xA0,
                                0xFF,  0x100, 0x2028, 0x8000, 0xF0B7, 0xFFFD, u'~', u' '};
    for (const char16_t unit : units) {
        for (int at = 0; at < 18; ++at) {
            const QString text = QString(at, u'a') + QChar(unit) + QString(9, u'b');
            const AttributedText written(text, body());
            const AttributedText read = roundTrip(written);
            // Word's Symbol bullet is written as the bullet it stands for.
            const QString expected =
                unit == 0xF0B7 ? QString(text).replace(QChar(0xF0B7), QChar(0x2022)) : text;
            EXPECT_EQ(read.string(), expected) << int(unit) << " at " << at;
        }
    }
    AttributedText links;
    const QUrl target("https://example.com/same?a=%7B");
    for (int i = 0; i < 3; ++i) {
        links.append(QStringLiteral("x%1 ").arg(i), body({{TextKey::Link, target}}));
        links.append(QStringLiteral("plain "), body());
    }
    EXPECT_EQ(roundTrip(links), links);
}

TEST(Rtf, RoundTripsMixedRunsAndParagraphs) {
    AttributedText text;
    text.append("Title\n",
                body({{TextKey::Font, QVariant::fromValue(TextFont{"Helvetica", 28, 700})}}));
    text.append("Some ", body());
    text.append("bold red", body({{TextKey::Font, QVariant::fromValue(kBody.withBold(true))},
                                  {TextKey::ForegroundColor, QColor(Qt::red)}}));
    text.append(" and a ", body());
    text.append("link", body({{TextKey::Link, QUrl("mailto:someone@example.com")},
                              {TextKey::UnderlineStyle, 1}}));
    text.append(" that ", body({{TextKey::Link, QUrl("mailto:someone@example.com")}}));
    text.append("ends.\n\n", body());
    text.append("• item\n",
                body({{TextKey::ParagraphStyle, QVariant::fromValue(fullParagraphStyle())}}));
    text.append("last", body());
    EXPECT_EQ(roundTrip(text), text);
}

TEST(Rtf, WritesBackgroundsWordProcessorsRead) {
    const QByteArray rtf = RtfWriter::write(
        AttributedText("c", body({{TextKey::BackgroundColor, QColor(255, 240, 0)}})));
    EXPECT_TRUE(rtf.contains("\\cb1\\chcbpat1 ")) << rtf.constData();
}

TEST(Rtf, WritesRaisedTextInGroupsOfItsOwn) {
    // LibreOffice loses superscript text that a paragraph end or \plain follows in one group.
    AttributedText text("x", body());
    text.append("2\n", body({{TextKey::Superscript, 1}}));
    text.append("y", body());
    text.append("3", body({{TextKey::Superscript, 1}}));
    text.append("\nz", body());
    const QByteArray rtf = RtfWriter::write(text);
    QString outside = QString::fromLatin1(rtf);
    outside.remove(QRegularExpression(R"(\{\\plain[^{}]*\\super[^{}]*\})"));
    EXPECT_FALSE(outside.contains("\\super")) << rtf.constData();
    EXPECT_EQ(RtfReader::read(rtf), text);
}

TEST(Rtf, KeepsOnlyWhatRtfCanCarry) {
    AttributedText text("heading\n", body({{TextKey::Heading, 1}}));
    TextAttachment rule{TextKey::HorizontalRuleNode, {}, {}, {}, {}};
    text.append(attachmentText(rule));
    const AttributedText read = roundTrip(text);
    EXPECT_EQ(read.string(), "heading\n"); // the rule has no RTF form
    EXPECT_FALSE(read.hasAttribute(TextKey::Heading, 0));

    // An attachment key on ordinary characters does not turn them into pictures.
    const TextAttachment image = imageAttachment(pngBytes(2, 2), "image/png", "a.png", {});
    EXPECT_EQ(
        roundTrip(AttributedText("ab", body({{TextKey::Attachment, QVariant::fromValue(image)}})))
            .string(),
        "ab");
}

TEST(Rtf, ReadsProducerQuirks) {
    struct Case {
        const char* name;
        const char* rtf;
        QString expected;
    };
    const Case cases[] = {
        {"\\uc skips the fallback",
         R"({\rtf1\ansi\uc1\u8364?\uc2\u8364\'80\'80 x\u-10179?\u-8704?})",
         QString::fromUtf8("€€ x😀")},
        {"\\uc0 skips nothing", R"({\rtf1\uc0\u8232 a})", QString::fromUtf8("\u2028a")},
        {"fallback is scoped to the group", R"({\rtf1{\uc3\u233 ab}cd})", QString::fromUtf8("écd")},
        {"code page of the document", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})",
         QString::fromUtf8("При")},
        {"code page of the font",
         R"({\rtf1{\fonttbl{\f1\fcharset128 MS Mincho;}}\f1 \'83\'65\'83\'58})",
         QString::fromUtf8("テス")},
        {"windows-1252 by default", R"({\rtf1 \'93q\'94 \'80})", QString::fromUtf8("“q” €")},
        {"mac roman", R"({\rtf1\mac \'8e})", QString::fromUtf8("é")},
        {"unknown destinations",
         R"({\rtf1{\*\generator Me;}{\*\unknown {nested} text}{\stylesheet{\s1 Heading;}}{\info{\title T}}ok})",
         "ok"},
        {"hidden text", R"({\rtf1 a{\v hidden}b})", "ab"},
        {"special characters", R"({\rtf1 a\tab b\line c\emdash\~d\par e})",
         QString::fromUtf8("a\tb\u2028c—\u00A0d\ne")},
        {"escaped syntax", R"({\rtf1 \\ \{ \}})", "\\ { }"},
        {"list text is the item's marker", R"({\rtf1{\listtext\f0 \u8226\'95\tab}Item\par})",
         QString::fromUtf8("• Item\n")},
        {"Word's bullets in symbol fonts",
         R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}{\f2\fcharset2 Wingdings;}})"
         R"({\listtext\f1 \'b7\tab}a\par{\listtext\f2 \'a7\tab}b\par)"
         R"({\listtext\f2 v\tab}c\par \'b7v})",
         QString::fromUtf8("• a\n▪ b\n• c\n·v")},
        {"unsaved attachment mark", R"({\rtf1 a{{\NeXTGraphic pic.png \width20 \height20}\'ac}b})",
         "ab"},
        {"missing closing braces", R"({\rtf1 {\b unfinished)", "unfinished"},
        {"text after the document", R"({\rtf1 in}out)", "in"},
        {"table cells", R"({\rtf1 a\cell b\cell\row c})", "a\tb\t\nc"},
        {"page break ends a paragraph", R"({\rtf1 one\page two})", "one\ntwo"},
        {"section break ends a paragraph", R"({\rtf1 one\sect two})", "one\ntwo"},
        {"page break after a paragraph end", R"({\rtf1 one\par\page two\par{\sect}three})",
         "one\ntwo\nthree"},
    };
    for (const auto& c : cases) {
        const auto text = readRtf(c.rtf);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->string(), c.expected) << c.name;
    }
}

TEST(Rtf, ReadsCharacterAndParagraphProperties) {
    const auto text = readRtf(
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Helvetica;}{\f1\fmodern\fprq1 Courier New;}})"
        R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(\pard\qc\li720\fi-360\sa240 {\b\i bi}{\f1\fs20 code}\cf1 red\cb2\ul u\ulnone\par)"
        R"(\pard {\field{\*\fldinst{HYPERLINK "https://example.com/x"}}{\fldrslt{\ul link}}} after})");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "bicoderedu\nlink after");
    const auto font = [&](qsizetype i) { return TextAttr::font(text->attributesAt(i)).value(); };
    EXPECT_TRUE(font(0).isBold());
    EXPECT_TRUE(font(0).italic);
    EXPECT_EQ(font(0).family, "Helvetica");
    EXPECT_EQ(font(0).pointSize, 12);
    EXPECT_EQ(font(2).family, "Courier New");
    EXPECT_TRUE(font(2).monospace);
    EXPECT_EQ(font(2).pointSize, 10);
    EXPECT_FALSE(font(6).isBold());
    EXPECT_EQ(text->attribute(TextKey::ForegroundColor, 6), QColor(255, 0, 0));
    EXPECT_EQ(text->attribute(TextKey::BackgroundColor, 9), QColor(0, 0, 255));
    EXPECT_EQ(text->attribute(TextKey::UnderlineStyle, 9).toInt(), 1);
    TextRange range;
    const auto style = text->attribute(TextKey::ParagraphStyle, 3, &range).value<ParagraphStyle>();
    EXPECT_EQ(range, (TextRange{0, 11}));
    EXPECT_EQ(style.alignment, ParagraphStyle::Center);
    EXPECT_EQ(style.headIndent, 36);
    EXPECT_EQ(style.firstLineHeadIndent, 18);
    EXPECT_EQ(style.paragraphSpacing, 12);
    EXPECT_EQ(text->attribute(TextKey::Link, 12, &range).toUrl(), QUrl("https://example.com/x"));
    EXPECT_EQ(range, (TextRange{11, 4}));
    EXPECT_FALSE(text->hasAttribute(TextKey::ParagraphStyle, 16));
}

TEST(Rtf, ReadsHyperlinkFieldForms) {
    struct Case {
        const char* name;
        const char* instruction;
        const char* expected; // empty: no link
    };
    const Case cases[] = {
        {"quoted", R"(HYPERLINK "https://example.com/a")", "https://example.com/a"},
        {"unquoted", R"(HYPERLINK https://example.com/b )", "https://example.com/b"},
        {"tooltip switch after", R"(HYPERLINK "https://example.com/c" \\o "Tip")",
         "https://example.com/c"},
        {"bookmark in this document", R"(HYPERLINK \\l "_Toc12")", "#_Toc12"},
        {"bookmark in another file", R"(HYPERLINK "other.docx" \\l "part")", "other.docx#part"},
        {"Unicode in the target", R"(HYPERLINK "https://example.com/\u8364?x")",
         "https://example.com/\u20ACx"},
        {"code page bytes in the target", R"(HYPERLINK "https://example.com/\'e9")",
         "https://example.com/\u0439"},
        {"bytes in the font of their group", R"({\f1 HYPERLINK "https://example.com/\'83\'65"})",
         "https://example.com/\u30C6"},
        {"another field", R"(PAGE \\* MERGEFORMAT)", ""},
    };
    for (const auto& c : cases) {
        const QByteArray rtf = QByteArray(R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f1\fcharset128 J;}})"
                                          R"({\field{\*\fldinst{)") +
                               c.instruction + R"(}}{\fldrslt text}}})";
        const auto text = RtfReader::read(rtf);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->string(), "text") << c.name;
        EXPECT_EQ(text->attribute(TextKey::Link, 0).toUrl(), QUrl(QString::fromUtf8(c.expected)))
            << c.name;
    }
}

TEST(Rtf, KeepsEveryLinkOfALongDocument) {
    QByteArray rtf = "{\\rtf1 ";
    constexpr int links = 100001;
    for (int i = 0; i < links; ++i) {
        rtf += R"({\field{\*\fldinst HYPERLINK "https://x.test/"}{\fldrslt L}} )";
    }
    const auto text = RtfReader::read(rtf + "}");
    ASSERT_TRUE(text);
    ASSERT_EQ(text->length(), 2 * links);
    EXPECT_EQ(text->attribute(TextKey::Link, 2 * (links - 1)).toUrl(), QUrl("https://x.test/"));
}

TEST(Rtf, ReadsFontNamesInTheirCharset) {
    const auto text =
        readRtf(R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;})"
                R"({\f1\fnil\fcharset0 \uc1\u24494?\u-28817?\u-26939?\u-24879?;}}\f0 a\f1 b})");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "ab");
    EXPECT_EQ(TextAttr::font(text->attributesAt(0))->family, QString::fromUtf8("ＭＳ 明朝"));
    EXPECT_EQ(TextAttr::font(text->attributesAt(1))->family, QString::fromUtf8("微软雅黑"));
}

TEST(Rtf, TablesAfterTextApplyToTheTextThatFollows) {
    const auto text = readRtf(
        R"({\rtf1 {\f1\cf1 a}{\fonttbl{\f1\fnil Georgia;}}{\colortbl;\red255\green0\blue0;})"
        R"({\f1\cf1 b}{\fonttbl{\f1\fnil Palatino;}}{\f1\cf1 c}})");
    ASSERT_TRUE(text);
    ASSERT_EQ(text->string(), "abc");
    EXPECT_EQ(TextAttr::font(text->attributesAt(0))->family, QString());
    EXPECT_FALSE(TextAttr::color(text->attributesAt(0), TextKey::ForegroundColor));
    EXPECT_EQ(TextAttr::font(text->attributesAt(1))->family, "Georgia");
    EXPECT_EQ(TextAttr::color(text->attributesAt(1), TextKey::ForegroundColor), QColor(Qt::red));
    EXPECT_EQ(TextAttr::font(text->attributesAt(2))->family, "Palatino");
}

TEST(Rtf, NamesTheSystemFontForOtherApplications) {
    AttributedText text;
    text.append("a", {{TextKey::Font, QVariant::fromValue(TextFont{{}, 13})}});
    text.append("b", {{TextKey::Font, QVariant::fromValue(TextFont{{}, 12}.withMonospace(true))}});
    const QByteArray rtf = RtfWriter::write(text);
    // Every font table entry has a non-empty name (LibreOffice shows "0" for an empty one).
    EXPECT_FALSE(rtf.contains(" ;}")) << rtf.constData();
    EXPECT_FALSE(QRegularExpression(R"(\\fcharset\d+;)").match(QString::fromLatin1(rtf)).hasMatch())
        << rtf.constData();
    const auto back = RtfReader::read(rtf);
    ASSERT_TRUE(back);
    EXPECT_EQ(TextAttr::font(back->attributesAt(0)), (TextFont{{}, 13}));
    EXPECT_EQ(TextAttr::font(back->attributesAt(1)), (TextFont{{}, 12}.withMonospace(true)));
}

TEST(Rtf, RejectsWhatIsNotRtfOrBreaksALimit) {
    EXPECT_FALSE(RtfReader::read("plain text"));
    EXPECT_FALSE(RtfReader::read(""));
    EXPECT_FALSE(RtfReader::read("{\\pict}"));

    QByteArray deep = "{\\rtf1 ";
    for (int i = 0; i < 200; ++i) {
        deep += '{';
    }
    QString error;
    EXPECT_FALSE(RtfReader::read(deep + "x", {}, &error));
    EXPECT_FALSE(error.isEmpty());

    RtfReadOptions small;
    small.limits.maxInputBytes = 16;
    EXPECT_FALSE(RtfReader::read("{\\rtf1 more than sixteen bytes}", small));
}

TEST(Rtf, DropsPicturesThatAreTooLargeOrNotImages) {
    const QByteArray png = pngBytes(2, 2);
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip " + png.toHex() + "}b" +
                           "{\\pict\\pngblip 0102030405}c" + "{\\pict\\wmetafile8 " + png.toHex() +
                           "}d}";
    RtfReadOptions options;
    const auto kept = RtfReader::read(rtf, options);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->string(), QString("a") + AttachmentCharacter + "bcd");

    options.limits.maxImageBytes = png.size() - 1;
    const auto dropped = RtfReader::read(rtf, options);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->string(), "abcd");
}

// The room given to the text before reading is the document's size; a document of pictures
// would leave its text holding megabytes it never uses.
TEST(Rtf, TextOfADocumentOfPicturesKeepsNoUnusedRoom) {
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip " + QByteArray(1 << 20, 'f') + "}b}";
    const auto text = RtfReader::read(rtf);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "ab");
    EXPECT_LT(text->string().capacity(), 1024);
}

TEST(Rtf, ReadsBinaryPictureData) {
    const QByteArray png = pngBytes(3, 3);
    const QByteArray rtf =
        "{\\rtf1 {\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}}";
    const auto text = RtfReader::read(rtf);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->length(), 1);
    EXPECT_EQ(TextAttr::attachment(text->attributesAt(0))->contents, png);
}

TEST(RichTextPackage, KeepsEveryAttachment) {
    AttributedText text("Before ", body());
    text.append(
        attachmentText(imageAttachment(pngBytes(5, 5), "image/png", "photo.png", QSizeF(50, 50))));
    text.append(" between\n", body());
    text.append(attachmentText(TextAttachment{TextKey::TableNode, "{\"rows\":2}", {}, {}, {}}));
    text.append("\nafter", body());
    ASSERT_TRUE(RichTextPackage::needsPackage(text));

    const QByteArray package = RichTextPackage::write(text);
    EXPECT_TRUE(RichTextPackage::isPackage(package));
    EXPECT_EQ(RichTextPackage::read(package), text);
    EXPECT_EQ(RichTextPackage::readAny(package), text);
}

TEST(RichTextPackage, ReadAnyAcceptsPlainRtfAndRejectsDamage) {
    const AttributedText text("plain", body());
    EXPECT_EQ(RichTextPackage::readAny(RtfWriter::write(text)), text);
    QByteArray package = RichTextPackage::write(text);
    EXPECT_FALSE(RichTextPackage::read(package.left(package.size() - 3)));
    EXPECT_FALSE(RichTextPackage::readAny(QByteArray("PWRTFD\0\1garbage", 15)));
    EXPECT_FALSE(RichTextPackage::readAny("not rich text"));
}

TEST(RichTextPackage, ReferencesToOneAttachmentShareItsBytes) {
    // A few bytes of references must not turn one large attachment into as many copies.
    const QByteArray png = pngBytes(64, 64);
    const QCborMap attachment{{QStringLiteral("mimeType"), QStringLiteral("image/png")},
                              {QStringLiteral("contents"), png}};
    const QCborMap root{
        {QStringLiteral("rtf"), QByteArray(R"({\rtf1 {\*\pwattachment0}x{\*\pwattachment0}})")},
        {QStringLiteral("attachments"), QCborArray{attachment}}};
    const auto text =
        RichTextPackage::read(QByteArray("PWRTFD\0\1", 8) + root.toCborValue().toCbor());
    ASSERT_TRUE(text);
    ASSERT_EQ(text->string(), QString(AttachmentCharacter) + "x" + AttachmentCharacter);
    const auto first = TextAttr::attachment(text->attributesAt(0));
    const auto second = TextAttr::attachment(text->attributesAt(2));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->contents, png);
    EXPECT_EQ(first->contents.constData(), second->contents.constData());
}

namespace {
bool isValidUtf16(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return false;
        }
    }
    return true;
}

struct ListParagraph {
    int level; // 0: no list item
    const char* type;
};

// The list level and type over each paragraph, terminator included.
QList<ListParagraph> listParagraphs(const AttributedText& text) {
    QList<ListParagraph> paragraphs;
    for (qsizetype at = 0; at < text.length();) {
        const TextRange paragraph = text.paragraphRange({at, 0});
        TextRange levelRange;
        TextRange typeRange;
        const QVariant level = text.attribute(TextKey::ListLevel, at, &levelRange);
        const QString type = text.attribute(TextKey::ListType, at, &typeRange).toString();
        const bool whole = level.isValid() && levelRange.intersected(paragraph) == paragraph &&
                           typeRange.intersected(paragraph) == paragraph;
        paragraphs.append(
            {whole ? level.toInt() : (level.isValid() ? -1 : 0), type == "bullet"    ? "bullet"
                                                                 : type == "ordered" ? "ordered"
                                                                                     : ""});
        at = paragraph.end();
    }
    return paragraphs;
}

bool operator==(const ListParagraph& a, const ListParagraph& b) {
    return a.level == b.level && QByteArray(a.type) == QByteArray(b.type);
}

void PrintTo(const ListParagraph& p, std::ostream* out) {
    *out << p.level << ':' << p.type;
}
} // namespace

TEST(Rtf, JoinsUnicodePairsAndReplacesLoneHalves) {
    struct Case {
        const char* name;
        const char* rtf;
        QString expected;
    };
    const QString replacement(QChar(0xFFFD));
    const Case cases[] = {
        {"pair across two words", R"({\rtf1 a\u-10179?\u-8704?b})", QString::fromUtf8("a😀b")},
        {"pair without fallbacks", R"({\rtf1\uc0 \u55357\u56832 })", QString::fromUtf8("😀")},
        {"pair across a formatting change", R"({\rtf1 \u55357?\b\u56832?})",
         QString::fromUtf8("😀")},
        {"high half alone", R"({\rtf1\ansi a\u55357?b})", "a" + replacement + "b"},
        {"low half alone", R"({\rtf1 a\u56832?b})", "a" + replacement + "b"},
        {"two high halves", R"({\rtf1 \u55357?\u55357?\u56832?})",
         replacement + QString::fromUtf8("😀")},
        {"high half before a paragraph end", R"({\rtf1 \u55357?\par b})", replacement + "\nb"},
        {"high half before hidden text", R"({\rtf1 \u55357?{\v hidden}x})", replacement + "x"},
        {"document cut after a high half", R"({\rtf1 a\u55357?)", "a" + replacement},
    };
    for (const auto& c : cases) {
        const auto text = readRtf(c.rtf);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->string(), c.expected) << c.name;
        EXPECT_TRUE(isValidUtf16(text->string())) << c.name;
    }
    // Names and links are whole characters too.
    const auto named = readRtf(
        R"({\rtf1{\fonttbl{\f0 Face\u55357?;}}{\field{\*\fldinst HYPERLINK "https://x.test/\u56832?"}{\fldrslt t}}})");
    ASSERT_TRUE(named);
    EXPECT_EQ(TextAttr::font(named->attributesAt(0))->family, "Face" + replacement);
    EXPECT_TRUE(named->attribute(TextKey::Link, 0).toUrl().isValid());
}

TEST(Rtf, ReadsTextInTheCodePageOfItsFont) {
    struct Case {
        const char* name;
        const char* rtf;
        const char* expected;
    };
    const Case cases[] = {
        {"code page of the font",
         R"({\rtf1\ansi{\fonttbl{\f1\fnil\fcharset0\cpg1251 Arial;}}\f1 \'c8\'ec\'ff})", "Имя"},
        {"code page over charset",
         R"({\rtf1\ansi{\fonttbl{\f1\fcharset238\cpg1251 A;}}\f1 \'c8\'ec\'ff})", "Имя"},
        {"charset of the font",
         R"({\rtf1\ansi{\fonttbl{\f1\fcharset204 Arial Cyr;}}\f1 \'c8\'ec\'ff})", "Имя"},
        {"Mac charset", R"({\rtf1\mac{\fonttbl{\f1\fcharset89 Mac Cyrillic;}}\f1 \'88\'ec\'df})",
         "Имя"},
        {"DOS code page of the document", R"({\rtf1\ansi\ansicpg866 \'88\'ac\'ef})", "Имя"},
        {"KOI8-R font", R"({\rtf1{\fonttbl{\f1\cpg20866 K;}}\f1 \'e9\'cd\'d1})", "Имя"},
        {"the Symbol font's glyphs",
         R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}\f1 a\'b7\'b3\'ae\'a0\'7e\'fe\f0 a})",
         "α•≥→€∼⎭a"},
        {"the Symbol font's glyphs as Word writes them in Unicode",
         R"({\rtf1{\fonttbl{\f1\fcharset2 Symbol;}}\f1\u-3913?\u-3999?\u945?})", "•αα"},
        {"Word's Symbol bullet away from its font", R"({\rtf1 \u-3913?x})", "•x"},
        {"other symbol fonts keep their page", R"({\rtf1{\fonttbl{\f1\fcharset2 Webdings;}}\f1 a})",
         "a"},
    };
    for (const auto& c : cases) {
        const auto text = readRtf(c.rtf);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->string(), QString::fromUtf8(c.expected)) << c.name;
    }
    const auto name = readRtf(R"({\rtf1{\fonttbl{\f1\cpg1251 \'c8\'ec\'ff;}}\f1 x})");
    ASSERT_TRUE(name);
    EXPECT_EQ(TextAttr::font(name->attributesAt(0))->family, QString::fromUtf8("Имя"));
}

TEST(Rtf, WritesWordsSymbolBulletAsTheBullet) {
    const QByteArray rtf = RtfWriter::write(AttributedText(QString(QChar(0xF0B7)) + " item"));
    EXPECT_FALSE(rtf.contains("\\u-3913")) << rtf.constData();
    EXPECT_EQ(RtfReader::read(rtf)->string(), QString::fromUtf8("• item"));
}

TEST(Rtf, UpperCasesCapsText) {
    const auto text = readRtf(R"({\rtf1 a{\caps shout {\caps0 low} \'df}b})");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "aSHOUT low SSb");
    EXPECT_EQ(roundTrip(*text), *text);
}

TEST(Rtf, CharactersThatEndLinesStayInTheirParagraph) {
    struct Case {
        const char* name;
        const char* rtf;
        QString expected;
    };
    const QString lineBreak(QChar::LineSeparator);
    const Case cases[] = {
        {"carriage return byte", R"({\rtf1 a\'0db})", "a" + lineBreak + "b"},
        {"line feed byte", R"({\rtf1 a\'0ab})", "a" + lineBreak + "b"},
        {"both bytes", R"({\rtf1 a\'0d\'0ab})", "a" + lineBreak + "b"},
        {"carriage return in Unicode", R"({\rtf1 a\u13?b})", "a" + lineBreak + "b"},
        {"UTF-8 line feed", R"({\rtf1\ansi\ansicpg65001 a\'0a\'c3\'a9})",
         "a" + lineBreak + QString::fromUtf8("é")},
        {"paragraph separator ends the paragraph", R"({\rtf1\qc a\u8233?b})", "a\nb"},
    };
    for (const auto& c : cases) {
        const auto text = readRtf(c.rtf);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->string(), c.expected) << c.name;
        EXPECT_EQ(roundTrip(*text), *text) << c.name;
    }
    const auto centred = readRtf(R"({\rtf1\qc a\u8233?b})");
    EXPECT_EQ(TextAttr::paragraphStyle(centred->attributesAt(2))->alignment,
              ParagraphStyle::Center);
}

// Characters that come one at a time (\uN, \tab, …) and the bytes before them are gathered
// and emitted as one piece; each must still take the state it was read in.
TEST(Rtf, TextGatheredIntoOnePieceKeepsTheStateItWasReadIn) {
    // A text box cut short: its last characters keep the underline of their own group.
    const auto box = readRtf(R"({\rtf1 a{\*\do{\dptxbxtext {\ul b\u233?)");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->string(), QString::fromUtf8("a\nbé\n"));
    EXPECT_EQ(box->attribute(TextKey::UnderlineStyle, 2).toInt(), 1);
    EXPECT_EQ(box->attribute(TextKey::UnderlineStyle, 3).toInt(), 1);

    // The paragraph the document ends in has the properties in force at its last text.
    const auto last = readRtf(R"({\rtf1\qc A\par B\pard C})");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->string(), "A\nBC");
    EXPECT_EQ(TextAttr::paragraphStyle(last->attributesAt(0))->alignment, ParagraphStyle::Center);
    EXPECT_FALSE(TextAttr::paragraphStyle(last->attributesAt(2)));

    // Read text ends what an unsaved attachment left behind: the mark after it is text.
    EXPECT_EQ(readRtf(R"({\rtf1 {\NeXTGraphic a.png}\u233?\'ac})")->string(),
              QString::fromUtf8("é¬"));

    // A line-end byte and a line-end character are a line break each.
    const QString lineBreak(QChar::LineSeparator);
    EXPECT_EQ(readRtf(R"({\rtf1 a\'0d\u10?b})")->string(), "a" + lineBreak + lineBreak + "b");

    // Hidden characters stay out; bold ones stay bold; the lone half of a pair becomes U+FFFD
    // in the state of the text that shows it was lone.
    const auto mixed = readRtf(R"({\rtf1 a{\v \u233?}b\tab{\b c\u233?\u55357?}d})");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->string(), QString::fromUtf8("ab\tcé\uFFFDd"));
    EXPECT_FALSE(TextAttr::font(mixed->attributesAt(2))->isBold());
    EXPECT_TRUE(TextAttr::font(mixed->attributesAt(3))->isBold());
    EXPECT_TRUE(TextAttr::font(mixed->attributesAt(4))->isBold());
    EXPECT_FALSE(TextAttr::font(mixed->attributesAt(5))->isBold());
}

TEST(Rtf, ReadsWordProcessorListsInTheEditorsForm) {
    // The list table as Word writes it: bullets in Symbol, Courier New and Wingdings, numbers
    // starting at 3 with letters below, and a level that shows no label.
    const QByteArray tables =
        R"({\rtf1\ansi{\fonttbl{\f0 Calibri;}{\f3\fcharset2 Symbol;}{\f4 Courier New;})"
        R"({\f5\fcharset2 Wingdings;}})"
        R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23\levelstartat1)"
        R"({\leveltext\'01\u-3913 ?;}{\levelnumbers;}\f3}{\listlevel\levelnfc23{\leveltext\'01o;})"
        R"({\levelnumbers;}\f4}{\listlevel\levelnfc23{\leveltext\'01\u-3929 ?;}{\levelnumbers;}\f5})"
        R"(\listid7}{\list\listtemplateid2{\listlevel\levelnfc0\levelstartat3{\leveltext\'02\'00.;})"
        R"({\levelnumbers\'01;}}{\listlevel\levelnfc4\levelstartat1{\leveltext\'02\'01.;})"
        R"({\levelnumbers\'01;}}{\listlevel\levelnfc255{\leveltext\'00;}{\levelnumbers;}}\listid9}})"
        R"({\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1})"
        R"({\listoverride\listid9\listoverridecount0\ls2}})";
    struct Case {
        const char* name;
        const char* body;
        const char* expected;
        QList<ListParagraph> lists;
    };
    const QList<Case> cases{
        {"bullets whose labels come before the paragraph's properties",
         R"({\listtext\pard\plain\f3 \'b7\tab}\pard\plain\ls1\ilvl0\f0 One\par)"
         R"({\listtext\pard\plain\f4 o\tab}\pard\plain\ls1\ilvl1\f0 Two\par)"
         R"({\listtext\pard\plain\f5 \'a7\tab}\pard\plain\ls1\ilvl2\f0 Three\par)"
         R"(\pard\plain\f0 After\par)",
         "• One\n◦ Two\n▪ Three\nAfter\n",
         {{1, "bullet"}, {2, "bullet"}, {3, "bullet"}, {0, ""}}},
        {"numbers the labels show",
         R"({\listtext 3.\tab}\pard\ls2\ilvl0 A\par{\listtext 4.\tab}\pard\ls2\ilvl0 B\par)"
         R"({\listtext b.\tab}\pard\ls2\ilvl1 C\par{\listtext 5.\tab}\pard\ls2\ilvl0 D})",
         "3. A\n4. B\nb. C\n5. D",
         {{1, "ordered"}, {1, "ordered"}, {2, "ordered"}, {1, "ordered"}}},
        {"numbers counted where no label shows them",
         R"(\pard\ls2\ilvl0 A\par\pard\ls2\ilvl1 B\par\pard\ls2\ilvl0 C\par)"
         R"(\pard\ls2\ilvl1 D\par\pard Plain\par\pard\ls2\ilvl0 E\par)",
         "3. A\na. B\n4. C\na. D\nPlain\n5. E\n",
         {{1, "ordered"}, {2, "ordered"}, {1, "ordered"}, {2, "ordered"}, {0, ""}, {1, "ordered"}}},
        {"numbers beyond what a label may hold",
         R"({\listtext 99999999999.\tab}\pard\ls2\ilvl0 A\par\pard\ls2\ilvl0 B\par)",
         "1000000000. A\n1000000000. B\n",
         {{1, "ordered"}, {1, "ordered"}}},
        {"a level without labels", R"(\pard\ls2\ilvl2 Quiet\par)", "Quiet\n", {{0, ""}}},
        {"a numbered list of outline depth",
         R"(\pard\ls1\ilvl8 Deep\par)",
         "◦ Deep\n",
         {{5, "bullet"}}},
        {"an empty item", R"({\listtext\f3 \'b7\tab}\pard\ls1\par)", "• \n", {{1, "bullet"}}},
        {"Word 6 bullets",
         R"({\pntext\f3\'b7\tab}{\*\pn\pnlvlblt\pnf3\pnindent0{\pntxtb\'b7}}\fi-720\li720 item\par)",
         "• item\n",
         {{1, "bullet"}}},
        {"Word 6 numbers",
         R"({\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pnf0\pnstart1\pndec{\pntxta.}}\fi-360 first\par)"
         R"({\pntext\f0 2.\tab}second\par\pard after\par)",
         "1. first\n2. second\nafter\n",
         {{1, "ordered"}, {1, "ordered"}, {0, ""}}},
        {"a label without a list",
         R"(\pard{\listtext\f0 \u8226\'95\tab}Item\par)",
         "• Item\n",
         {{1, "bullet"}}},
    };
    for (const auto& c : cases) {
        const auto text = RtfReader::read(tables + c.body + "}");
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(text->string(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(listParagraphs(*text), c.lists) << c.name;
        EXPECT_EQ(roundTrip(*text), *text) << c.name;
    }
    // The marker looks like the item's text, not like a symbol font's glyph.
    const auto bullet = RtfReader::read(tables + cases[0].body + "}");
    EXPECT_EQ(TextAttr::font(bullet->attributesAt(0))->family, "Calibri");
}

TEST(Rtf, WritesListItemsAsListsOtherApplicationsNumber) {
    AttributedText text;
    const auto item = [&](const char* line, int level, const char* type) {
        AttributedText paragraph(QString::fromUtf8(line), body());
        paragraph.addAttribute(TextKey::ListLevel, level, paragraph.fullRange());
        paragraph.addAttribute(TextKey::ListType, QString::fromLatin1(type), paragraph.fullRange());
        text.append(paragraph);
    };
    item("1. one\n", 1, "ordered");
    item("a. inner\n", 2, "ordered");
    item("2. two\n", 1, "ordered");
    text.append(AttributedText("between\n", body()));
    item("1. again\n", 1, "ordered");
    item("• dot\n", 1, "bullet");
    item("◦ ring\n", 2, "bullet");
    item("not a marker\n", 1, "bullet");
    const QByteArray rtf = RtfWriter::write(text);
    EXPECT_TRUE(rtf.contains("\\ls2\\ilvl0{\\listtext")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\ls3\\ilvl0{\\listtext")) << "a new run numbers afresh";
    EXPECT_TRUE(rtf.contains("\\ls1\\ilvl1{\\listtext")) << rtf.constData();
    EXPECT_EQ(rtf.count("{\\listtext"), 6);
    const auto back = RtfReader::read(rtf);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->string(), text.string());
    EXPECT_EQ(listParagraphs(*back), (QList<ListParagraph>{{1, "ordered"},
                                                           {2, "ordered"},
                                                           {1, "ordered"},
                                                           {0, ""},
                                                           {1, "ordered"},
                                                           {1, "bullet"},
                                                           {2, "bullet"},
                                                           {0, ""}}));
}

TEST(Rtf, KeepsTheWordsOfNotesAndTextBoxes) {
    const auto text = readRtf(
        R"({\rtf1 Claim{\super\chftn}{\footnote\pard\plain{\super\chftn} Word note.}. Next)"
        R"({\super\chftn}{\footnote\ftnalt\pard{\super\chftn} An endnote.}\par)"
        R"(\pard\ls1{\shp{\*\shpinst\shpleft0{\sp{\sn shapeType}{\sv 202}}{\shptxt Box text\par}})"
        R"({\shprslt{\*\do\dobxcolumn\dptxbx{\dptxbxtext Box text\par}}}}Anchor\par\pard)"
        R"({\*\do\dobxpage\dptxbx{\dptxbxtext Old box}}Old anchor})");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QString::fromUtf8("Claim1. Next2\n• Anchor\nBox text\nOld anchor\n"
                                                "Old box\n1 Word note.\n2 An endnote.\n"));
    EXPECT_EQ(text->attribute(TextKey::Superscript, 5).toInt(), 1);
    // The box does not take the list of the paragraph that anchors it.
    EXPECT_EQ(listParagraphs(*text).mid(1, 2), (QList<ListParagraph>{{1, "bullet"}, {0, ""}}));
    EXPECT_EQ(roundTrip(*text), *text);

    const auto cut = readRtf(R"({\rtf1 a{\footnote b)");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->string(), "a\nb\n");
}

TEST(Rtf, KeepsPicturesWithinTheImageLimits) {
    const QByteArray small = pngBytes(2, 2);
    const QByteArray wide = pngBytes(ImageLimits::DefaultMaxPixels + 1, 1);
    const QByteArray tall = pngBytes(1, ImageLimits::DefaultMaxPixels + 1);
    const QByteArray edge = pngBytes(ImageLimits::DefaultMaxPixels, 1);
    const QByteArray damaged = small.left(20); // the magic, but no readable header
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip " + wide.toHex() + "}b{\\pict\\pngblip " +
                           tall.toHex() + "}c{\\pict\\pngblip " + damaged.toHex() +
                           "}d{\\pict\\pngblip " + edge.toHex() + "}e{\\pict\\pngblip " +
                           small.toHex() + "}}";
    const auto text = RtfReader::read(rtf);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QString("abcd") + AttachmentCharacter + "e" + AttachmentCharacter);

    RtfReadOptions options;
    options.limits.maxImagePixels = 1;
    EXPECT_EQ(RtfReader::read(rtf, options)->string(), "abcde");
}

TEST(RichTextPackage, RefusedImagesKeepTheirPlaceAndAreNeverImages) {
    const QByteArray wide = pngBytes(ImageLimits::DefaultMaxPixels + 1, 1);
    const TextAttachment image = imageAttachment(wide, "image/png", "wide.png", QSizeF(90, 1));
    AttributedText text("a", body());
    text.append(attachmentText(image));
    text.append(AttributedText("b", body()));
    const auto read = RichTextPackage::read(RichTextPackage::write(text));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->string(), QString("a") + AttachmentCharacter + "b");
    const auto placeholder = TextAttr::attachment(read->attributesAt(1));
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->isImage());
    EXPECT_EQ(placeholder->kind, RefusedImageKind);
    EXPECT_EQ(placeholder->contents, wide);
    EXPECT_EQ(placeholder->displaySize, QSizeF(90, 1));
    // Saved again, it stays what it is.
    EXPECT_EQ(RichTextPackage::read(RichTextPackage::write(*read)), read);
}

namespace {
AttributedText readFixture(const char* name) {
    QFile file(QStringLiteral(PENWICK_RTF_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const auto text = RtfReader::read(file.readAll());
    EXPECT_TRUE(text) << name;
    return text.value_or(AttributedText());
}

qsizetype at(const AttributedText& text, const char* needle) {
    const qsizetype index = text.string().indexOf(QString::fromUtf8(needle));
    EXPECT_GE(index, 0) << needle;
    return std::max<qsizetype>(index, 0);
}
} // namespace

TEST(RtfProducers, LibreOfficeDocument) {
    const AttributedText text = readFixture("libreoffice-7.4.rtf");
    EXPECT_EQ(text.string(),
              QString::fromUtf8("Centred bold and italic and underlined and struck.\n"
                                "Colour: red text and a link here.\n"
                                "Unicode: café, Привет, 漢字, emoji 😀 and € sign.\n"
                                "Indented paragraph.\n"
                                "Image: \uFFFC end.\n"));
    EXPECT_TRUE(TextAttr::font(text.attributesAt(at(text, "bold")))->isBold());
    EXPECT_TRUE(TextAttr::font(text.attributesAt(at(text, "italic")))->italic);
    EXPECT_EQ(text.attribute(TextKey::UnderlineStyle, at(text, "underlined")).toInt(), 1);
    EXPECT_EQ(text.attribute(TextKey::StrikethroughStyle, at(text, "struck")).toInt(), 1);
    EXPECT_EQ(text.attribute(TextKey::ForegroundColor, at(text, "red text")), QColor(255, 0, 0));
    TextRange range;
    EXPECT_EQ(text.attribute(TextKey::Link, at(text, "link here"), &range).toUrl(),
              QUrl("https://example.com/path?q=1"));
    EXPECT_EQ(range, (TextRange{at(text, "link here"), 9}));
    EXPECT_EQ(TextAttr::paragraphStyle(text.attributesAt(0))->alignment, ParagraphStyle::Center);
    EXPECT_EQ(TextAttr::paragraphStyle(text.attributesAt(at(text, "Indented")))->headIndent, 72);
    const auto image = TextAttr::attachment(text.attributesAt(at(text, "\uFFFC")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mimeType, "image/png");
    EXPECT_EQ(QImage::fromData(image->contents).size(), QSize(4, 3));
    EXPECT_EQ(image->displaySize, QSizeF(30, 22.5));
}

TEST(RtfProducers, PandocDocument) {
    const AttributedText text = readFixture("pandoc-2.17.rtf");
    EXPECT_EQ(text.string(), QString::fromUtf8("Plain bold and italic with a link.\n"
                                               "Unicode: café, Ελληνικά, 漢字 and 😀.\n"
                                               "•\tfirst item\n"
                                               "•\tsecond item\n"));
    EXPECT_TRUE(TextAttr::font(text.attributesAt(at(text, "bold")))->isBold());
    EXPECT_EQ(text.attribute(TextKey::Link, at(text, "link")).toUrl(), QUrl("https://pandoc.org/"));
    const auto item = TextAttr::paragraphStyle(text.attributesAt(at(text, "first")));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->headIndent, 18);
    EXPECT_EQ(item->firstLineHeadIndent, 0);
}

TEST(RtfProducers, CocoaStyleClipboard) {
    const AttributedText text = readFixture("cocoa-style.rtf");
    EXPECT_EQ(text.string(), QString::fromUtf8("Hi there,\nThanks for your note – see our FAQ.\n"
                                               "\u2028Centred code\n"));
    EXPECT_EQ(TextAttr::font(text.attributesAt(at(text, "there")))->family, "Helvetica-Bold");
    EXPECT_TRUE(TextAttr::font(text.attributesAt(at(text, "there")))->isBold());
    EXPECT_FALSE(TextAttr::font(text.attributesAt(at(text, ",")))->isBold());
    EXPECT_EQ(text.attribute(TextKey::Link, at(text, "our FAQ")).toUrl(),
              QUrl("https://example.com/faq"));
    EXPECT_EQ(text.attribute(TextKey::ForegroundColor, at(text, "our FAQ")), QColor(0, 0, 233));
    EXPECT_FALSE(text.hasAttribute(TextKey::ForegroundColor, at(text, "Hi")));
    EXPECT_TRUE(TextAttr::font(text.attributesAt(at(text, "code")))->monospace);
    EXPECT_EQ(TextAttr::paragraphStyle(text.attributesAt(at(text, "Centred")))->alignment,
              ParagraphStyle::Center);
    EXPECT_EQ(TextAttr::paragraphStyle(text.attributesAt(0))->tabStops.size(), 12);
}

TEST(RtfProducers, LibreOfficeListsNotesAndTextBoxes) {
    const AttributedText text = readFixture("libreoffice-7.4-lists.rtf");
    EXPECT_EQ(text.string(), QString::fromUtf8("Intro line.\n"
                                               "1. First step\n"
                                               "2. Second step\n"
                                               "a. Inner point\n"
                                               "b. Another inner\n"
                                               "3. Third step\n"
                                               "• Apples\n"
                                               "◦ Green ones\n"
                                               "• Pears\n"
                                               "A claim1 ends here. SHOUT quietly.\n"
                                               "Before box. After box.\n"
                                               "Boxed words.\n"
                                               "Имя и фамилия.\n"
                                               "1\tSource of the claim.\n"));
    EXPECT_EQ(listParagraphs(text), (QList<ListParagraph>{{0, ""},
                                                          {1, "ordered"},
                                                          {1, "ordered"},
                                                          {2, "ordered"},
                                                          {2, "ordered"},
                                                          {1, "ordered"},
                                                          {1, "bullet"},
                                                          {2, "bullet"},
                                                          {1, "bullet"},
                                                          {0, ""},
                                                          {0, ""},
                                                          {0, ""},
                                                          {0, ""},
                                                          {0, ""}}));
    EXPECT_EQ(TextAttr::paragraphStyle(text.attributesAt(at(text, "Inner")))->headIndent, 72);
    EXPECT_EQ(text.attribute(TextKey::Superscript, at(text, "1 ends")).toInt(), 1);
    EXPECT_EQ(roundTrip(text), text);
}
