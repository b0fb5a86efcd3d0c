#include "editor/interchange/HTMLTreeConverter.h"
#include "HtmlTestSupport.h"
#include "editor/interchange/InterchangeLimits.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

std::optional<AttributedText> read(const QString& html) {
    return withoutPasteMarker(HTMLTreeConverter::convert(html));
}

QStringList lines(const QString& html) {
    const auto text = read(html);
    return text ? describe(*text) : QStringList{QStringLiteral("<nothing>")};
}

QString string(const QString& html) {
    const auto text = read(html);
    return text ? text->string() : QStringLiteral("<nothing>");
}

// ---- text and whitespace

struct TextCase {
    const char* name;
    const char* html;
    QString expected;
};

class TreeConverterText : public testing::TestWithParam<TextCase> {};

TEST_P(TreeConverterText, ReadsTheText) {
    EXPECT_EQ(string(QString::fromUtf8(GetParam().html)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeConverterText,
    testing::Values(
        TextCase{"lineBreak", "<p>a<br>b</p>", QStringLiteral("a\u2028b")},
        TextCase{"paragraphs", "<p>One</p><p>Two</p>", "One\nTwo"},
        TextCase{"emptyParagraphBetween", "<p>One</p><p></p><p>Two</p>", "One\n\nTwo"},
        TextCase{"spaceBetweenInlineElements", "<b>bold</b> <i>it</i>", "bold it"},
        TextCase{"whitespaceRunsCollapse", "a \t\n  b", "a b"},
        TextCase{"preKeepsWhitespace", "<pre>a  \n\tb</pre>", "a  \n\tb"},
        TextCase{"whitespaceBetweenBlocksDropped", "<div><p>a</p>\n  <p>b</p></div>", "a\nb"},
        TextCase{"whitespaceBetweenSpansKept", "<p><span>a</span>\n<span>b</span></p>", "a b"},
        // Collapsed spaces at the start and end of a line are not shown, and would otherwise
        // come back as spaces around every line of wrapped or indented HTML.
        TextCase{"lineEdgeSpacesDropped", "<p>\n  wrapped\n  text\n</p><h1> Title </h1>",
                 "wrapped text\nTitle"},
        TextCase{"spaceBeforeBreakDropped", "<p>a <br> b</p>", QStringLiteral("a\u2028b")},
        TextCase{"onlyWhitespace", "<body>  \n </body>", "<nothing>"},
        TextCase{"onlyHiddenContent",
                 "<head><title>t</title></head><body><!-- c --><script>x()</script>"
                 "<style>p{}</style></body>",
                 "<nothing>"},
        TextCase{"tableCellsAndRowsStayApart",
                 "<table><tr><td>Name</td><td> Age</td></tr>\n<tr><th>Ann</th><td>7</td></tr>"
                 "</table>",
                 "Name\tAge\nAnn\t7"},
        TextCase{"ruleAddsNothing", "<p>a</p><hr><p>b</p>", "a\nb"},
        // Elements that end a line in a browser end it here too, whatever rule they carry.
        TextCase{"ruleBetweenWordsBreaksTheLine", "before<hr>after", "before\nafter"},
        TextCase{"emptyTableBreaksTheLine", "x<table></table>y", "x\ny"},
        TextCase{"captionOnlyTable", "<table><caption>Title</caption></table>after",
                 "Title\nafter"},
        TextCase{"captionAboveRows",
                 "<table><caption>Sizes</caption><tr><td>S</td><td>M</td></tr></table>",
                 "Sizes\nS\tM"},
        TextCase{"textAfterASelect",
                 "<p>Size <select><option>Small</option><option>Large</option></select>then "
                 "more</p>",
                 "Size\nSmall\nLarge\nthen more"},
        TextCase{"formsAndDetails",
                 "<form>a<fieldset><legend>L</legend>b</fieldset></form><details><summary>S"
                 "</summary>d</details>e",
                 "a\nL\nb\nS\nd\ne"},
        TextCase{"spanStyledAsABlock",
                 "First<span class=\"c-mrkdwn__br\" data-stringify-type=\"paragraph-break\" "
                 "style=\"box-sizing: inherit; display: block; height: unset;\"></span>Second "
                 "<span style=\"display:flex\">flex</span> <b style=\"DISPLAY: list-item\">item"
                 "</b> <span style=\"display: inline-block\">inline</span> end",
                 "First\nSecond\nflex\nitem\ninline end"},
        TextCase{"nestedBlocksAddNoBlankLines",
                 "<div><div><section>a</section></div></div><article>b</article><div><br></div>"
                 "<p>c<br></p><p><br></p><div>d</div>",
                 "a\nb\n\nc\n\nd"},
        TextCase{"entitiesAndTextBeyondTheBmp", "<p>&lt;&amp;&gt; &#x1F600; 𝄞</p>",
                 QString::fromUtf8("<&> 😀 𝄞")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- structure

struct StructureCase {
    const char* name;
    const char* html;
    QStringList expected;
};

class TreeConverterStructure : public testing::TestWithParam<StructureCase> {};

TEST_P(TreeConverterStructure, ReadsTheStructure) {
    EXPECT_EQ(lines(QString::fromUtf8(GetParam().html)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeConverterStructure,
    testing::Values(
        StructureCase{
            "headings", "<h1>One</h1><h4>Four</h4><p>body</p>", {"h1 One", "h4 Four", "p body"}},
        StructureCase{"nestedBullets",
                      "<ul><li>One<ul><li>Two<ul><li>Three</li></ul></li></ul></li><li>Four</li>"
                      "</ul>",
                      {"bullet:1 • One", "bullet:2 ◦ Two", "bullet:3 ▪ Three", "bullet:1 • Four"}},
        StructureCase{"orderedCountsPerList",
                      "<ol><li>a</li><li>b<ol><li>c</li><li>d</li></ol></li><li>e</li></ol>",
                      {"ordered:1 1. a", "ordered:1 2. b", "ordered:2 a. c", "ordered:2 b. d",
                       "ordered:1 3. e"}},
        StructureCase{"listInsideListWithoutItem",
                      "<ul><li>a</li><ul><li>b</li></ul></ul>",
                      {"bullet:1 • a", "bullet:2 ◦ b"}},
        StructureCase{
            "textPlacedDirectlyInAListIsDropped", "<ul>stray<li>a</li></ul>", {"bullet:1 • a"}},
        StructureCase{"itemOutsideAList", "<li>loose</li>", {"bullet:1 • loose"}},
        StructureCase{"paragraphsInsideItemsStayOnTheMarkerLine",
                      "<ul><li><p>a</p></li><li>\n  <p>b</p>\n</li></ul>",
                      {"bullet:1 • a", "bullet:1 • b"}},
        StructureCase{"taskItems",
                      "<ul><li><input type=\"checkbox\" checked disabled> done</li>"
                      "<li><input type=\"checkbox\" disabled> open</li></ul>",
                      {"task:1:x ☑ done", "task:1:_ ☐ open"}},
        // An item that only wraps a nested list shows no marker of its own.
        StructureCase{"wrapperItemAroundANestedList",
                      "<ul><li><div>Groceries</div></li><li style=\"list-style: none;\">\n"
                      "<ul><li><div>Indented</div></li></ul></li><li>Chores</li></ul>",
                      {"bullet:1 • Groceries", "bullet:2 ◦ Indented", "bullet:1 • Chores"}},
        StructureCase{"itemWithTextBeforeItsNestedListKeepsItsMarker",
                      "<ul><li>a<ul><li>b</li></ul></li></ul>",
                      {"bullet:1 • a", "bullet:2 ◦ b"}},
        // A checkbox item drawn as a picture keeps its state and its line, not the picture.
        StructureCase{
            "checkboxRoleItems",
            "<ul><li role=\"checkbox\" aria-checked=\"true\"><img src=\"data:image/png;"
            "base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwAD"
            "hgGAWjR9awAAAABJRU5ErkJggg==\" alt=\"checked\" aria-roledescription=\"checkbox"
            "\"><p style=\"display:inline-block\"><span>Buy milk</span></p></li>"
            "<li role=\"checkbox\" aria-checked=\"false\"><p>Call</p></li></ul>",
            {"task:1:x ☑ Buy milk", "task:1:_ ☐ Call"}},
        StructureCase{"codeBlock",
                      "<pre><code>if (a &lt; b)\n  x();</code></pre><p>after</p>",
                      {"code if (a < b)", "code   x();", "p after"}},
        StructureCase{
            "quote", "<blockquote><p>q1</p><p>q2</p></blockquote>", {"quote q1", "quote q2"}},
        StructureCase{"inlineMarks",
                      "<p><b>b</b><strong>s</strong><i>i</i><em>e</em><u>u</u><s>s</s><del>d</del>"
                      "<strike>k</strike><code>c</code><sup>up</sup><mark>m</mark></p>",
                      {"p **bs**_ie_+u+~sdk~`c`upm"}},
        StructureCase{"codeInsideBoldIsBoth",
                      "<b><code>x</code></b> <code><b>y</b></code>",
                      {"p **`x`** `y`"}},
        StructureCase{"blockFontReplacesInlineFonts", "<h2><i>T</i></h2>", {"h2 T"}},
        StructureCase{"spanStyles",
                      "<span style=\"font-weight: 600\">a</span><span style=\"font-weight:599\">b"
                      "</span><span style=\"FONT-WEIGHT: bold\">c</span><span style=\"font-style:"
                      " oblique\">d</span><span style=\"text-decoration: underline "
                      "line-through\">e</span>",
                      {"p **a**bc_d_~+e+~"}},
        // A whole copy wrapped in <b style="font-weight:normal"> is not all bold.
        StructureCase{"boldElementStyledNormal",
                      "<b style=\"font-weight:normal;\" id=\"docs-internal-guid-1\"><p><span "
                      "style=\"font-weight:700\">B</span> n</p></b>",
                      {"p **B** n"}},
        StructureCase{"links",
                      "<a href=\"javascript:alert(1)\">x</a> <a href=\"example.com\">y</a> "
                      "<a href=\"mailto:me@example.com\">z</a> <a href=\"\">w</a> "
                      "<a href=\"file:///etc/passwd\">v</a>",
                      {"p x [y](https://example.com) [z](mailto:me@example.com) w v"}},
        // Slack names a link's target in data-stringify-link; its href may be missing or a
        // redirect.
        StructureCase{"linkTargetNamedForCopying",
                      "<a data-stringify-link=\"https://example.com/plan\">plan</a> "
                      "<a data-stringify-link=\"https://example.com/doc\" "
                      "href=\"https://slack-redir.net/link?url=https%3A%2F%2Fexample.com%2Fdoc\">"
                      "doc</a> <a data-stringify-link=\"javascript:x()\" href=\"https://ok.example"
                      "\">ok</a> <a data-stringify-link=\"javascript:x()\">no</a>",
                      {"p [plan](https://example.com/plan) [doc](https://example.com/doc) "
                       "[ok](https://ok.example) no"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TreeConverter, SetsTheEditorsBlockStyles) {
    const auto text = read("<h4>H</h4><pre>c</pre><blockquote>q</blockquote><p>t</p>");
    ASSERT_TRUE(text);
    const auto fontAt = [&](qsizetype i) { return *TextAttr::font(text->attributesAt(i)); };
    EXPECT_EQ(fontAt(0).pointSize, 16);
    EXPECT_EQ(fontAt(0).weight, TextFont::Semibold);
    EXPECT_TRUE(fontAt(2).monospace);
    EXPECT_EQ(fontAt(2).pointSize, 12);
    EXPECT_EQ(TextAttr::paragraphStyle(text->attributesAt(2))->headIndent, 16);
    EXPECT_EQ(TextAttr::color(text->attributesAt(4), TextKey::ForegroundColor),
              QColor(0x4A, 0x4A, 0x4F));
    EXPECT_EQ(TextAttr::paragraphStyle(text->attributesAt(4))->firstLineHeadIndent, 20);
    EXPECT_EQ(text->attributesAt(6).value(TextKey::Font), base().value(TextKey::Font));
    EXPECT_EQ(text->attributesAt(6).value(TextKey::ForegroundColor),
              base().value(TextKey::ForegroundColor));
}

// The Windows clipboard's HTML form, as programs under Wine and shared clipboards pass it on:
// a header of byte offsets, then the page with the copied fragment marked inside it.
QByteArray windowsClipboardHtml(const QByteArray& before, const QByteArray& fragment,
                                const QByteArray& after) {
    const QByteArray header = "Version:0.9\r\nStartHTML:%1\r\nEndHTML:%2\r\n"
                              "StartFragment:%3\r\nEndFragment:%4\r\n";
    const qsizetype headerLength = QString::fromLatin1(header)
                                       .arg(0, 10, 10, QChar('0'))
                                       .arg(0, 10, 10, QChar('0'))
                                       .arg(0, 10, 10, QChar('0'))
                                       .arg(0, 10, 10, QChar('0'))
                                       .size();
    const QByteArray start = "<html><body>\r\n" + before + "<!--StartFragment-->";
    const QByteArray end = "<!--EndFragment-->" + after + "\r\n</body></html>";
    const auto pad = [](qsizetype n) { return QStringLiteral("%1").arg(n, 10, 10, QChar('0')); };
    const qsizetype startHtml = headerLength;
    const qsizetype startFragment = startHtml + start.size();
    const qsizetype endFragment = startFragment + fragment.size();
    const qsizetype endHtml = endFragment + end.size();
    return QString::fromLatin1(header)
               .arg(pad(startHtml), pad(endHtml), pad(startFragment), pad(endFragment))
               .toLatin1() +
           start + fragment + end;
}

TEST(TreeConverter, ReadsTheWindowsClipboardFormWithoutItsHeader) {
    const QByteArray copy = windowsClipboardHtml("", "<p>Caf\xC3\xA9 <b>menu</b></p>", "");
    const auto text = withoutPasteMarker(HTMLTreeConverter::convert(copy));
    ASSERT_TRUE(text);
    EXPECT_EQ(describe(*text), (QStringList{QString::fromUtf8("p Café **menu**")}));
    EXPECT_EQ(string(QString::fromUtf8(copy)), QString::fromUtf8("Café menu"));

    // Offsets that point outside the data: the header is still not content.
    QByteArray broken = copy;
    broken.replace("StartHTML:00000000", "StartHTML:99999999");
    EXPECT_EQ(string(QString::fromUtf8(broken)), QString::fromUtf8("Café menu"));

    // Text that merely starts like a header is content.
    EXPECT_EQ(string("Version:2 is out<p>now</p>"), "Version:2 is out\nnow");
}

TEST(TreeConverter, MarksOnlyTheFirstCharacterAsPreAnnotated) {
    const auto text = HTMLTreeConverter::convert(QStringLiteral("<p>ab</p>"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->attribute(TextKey::PreAnnotated, 0), true);
    EXPECT_FALSE(text->attribute(TextKey::PreAnnotated, 1).isValid());
    // A character beyond the BMP is marked whole, never half a surrogate pair.
    const auto emoji = HTMLTreeConverter::convert(QString::fromUtf8("<p>😀b</p>"));
    ASSERT_TRUE(emoji);
    TextRange marked;
    EXPECT_EQ(emoji->attribute(TextKey::PreAnnotated, 0, &marked), true);
    EXPECT_EQ(marked, (TextRange{0, 2}));
}

TEST(TreeConverter, LeavesOutWhatIsNestedAHundredLevelsBelowTheBody) {
    const auto nested = [](int levels) {
        return QString("<span>").repeated(levels) + "deep" + QString("</span>").repeated(levels);
    };
    // The body is level 0, the text node one below its innermost span.
    EXPECT_EQ(string("top" + nested(98)), "topdeep");
    EXPECT_EQ(string("top" + nested(99)), "top");
}

TEST(TreeConverter, RefusesInputItCannotUseWithALogLine) {
    LogCapture log;
    EXPECT_FALSE(HTMLTreeConverter::convert(QByteArray()));
    EXPECT_TRUE(log.contains("HTMLTreeConverter: could not decode HTML data as string "
                             "{dataSize=0B}"));
    EXPECT_FALSE(read("<frameset><frame src=\"a.html\"></frameset>"));
    EXPECT_TRUE(log.contains("HTMLTreeConverter: no <body> in HTML"));
    EXPECT_FALSE(HTMLTreeConverter::convert(QByteArray(InterchangeLimits::maxInputBytes + 1, 'a')));
    EXPECT_TRUE(log.contains("HTMLTreeConverter: HTML data over the size limit"));
}

// Nesting makes the parser's work grow with the square of the input: ten thousand nested
// elements take it seconds. Such input is refused before parsing.
TEST(TreeConverter, RefusesNestingBombsBeforeParsing) {
    LogCapture log;
    EXPECT_FALSE(read(QString("<div>").repeated(20000) + "x"));
    EXPECT_TRUE(log.contains("HTMLTreeConverter parse failed {error=elements nested more than"));
    log.clear();
    // Within the depth limit, but every tag checked against hundreds of open elements.
    EXPECT_FALSE(read(QString("<div>").repeated(500) + QString("<b></b>").repeated(100000)));
    EXPECT_TRUE(log.contains("HTMLTreeConverter parse failed {error=too many elements too deeply"));
    log.clear();
    // Formatting the parser reopens in every paragraph grows without nesting in the markup.
    QString reopened;
    for (int i = 0; i < 4000; ++i)
        reopened += QStringLiteral("<p><font a=%1>x</p>").arg(i);
    EXPECT_FALSE(read(reopened));
    EXPECT_TRUE(log.contains("HTMLTreeConverter parse failed {error=the parse needed more memory"));
}

TEST(TreeConverter, ReadsDeepButBoundedNestingAndFreesItFlat) {
    const QString html =
        QString("<div>").repeated(400) + "x" + QString("</div>").repeated(400) + "<p>after</p>";
    EXPECT_EQ(string(html), "after");
}

// ---- images

QString dataUri(const QByteArray& bytes, const QString& mime = "image/png") {
    return "data:" + mime + ";base64," + QString::fromLatin1(bytes.toBase64());
}

std::optional<TextAttachment> imageIn(const QString& html) {
    const auto text = read(html);
    if (!text)
        return std::nullopt;
    for (const auto& r : text->runs()) {
        if (auto attachment = TextAttr::attachment(r.attributes))
            return attachment;
    }
    return std::nullopt;
}

TEST(TreeConverterImages, ReadsDataUriImagesWithTheirSize) {
    const QByteArray png = pngBytes(40, 20);
    const auto natural = imageIn("<p>a<img src=\"" + dataUri(png) + "\">b</p>");
    ASSERT_TRUE(natural);
    EXPECT_EQ(natural->contents, png);
    EXPECT_EQ(natural->mimeType, "image/png");
    EXPECT_TRUE(natural->fileName.endsWith(".png"));
    EXPECT_FALSE(natural->displaySize.isValid()) << "no width or height keeps the natural size";

    const auto sized = imageIn("<img width=\"200\" src=\"" + dataUri(png) + "\">");
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->displaySize, QSizeF(200, 100));
    const auto byHeight =
        imageIn("<img height=\"+50\" width=\"30px\" src=\"" + dataUri(png) + "\">");
    ASSERT_TRUE(byHeight);
    EXPECT_EQ(byHeight->displaySize, QSizeF(100, 50)) << "a width with a unit does not count";

    // The bytes decide the type, not the label.
    const QByteArray jpeg = pngBytes(4, 4, "JPEG");
    const auto relabelled = imageIn("<img src=\"" + dataUri(jpeg, "image/png") + "\">");
    ASSERT_TRUE(relabelled);
    EXPECT_EQ(relabelled->mimeType, "image/jpeg");
    EXPECT_TRUE(relabelled->fileName.endsWith(".jpg"));
}

TEST(TreeConverterImages, OnlyDataUrisAreRead) {
    LogCapture log;
    EXPECT_EQ(string("a<img src=\"https://example.com/x.png\">"
                     "<img src=\"file:///dev/zero\"><img src=\"x.png\">b"),
              "ab");
    EXPECT_FALSE(log.contains("img:"));
}

struct ImageRefusal {
    const char* name;
    QString src;
    QString log;
};

class TreeConverterImageRefusals : public testing::TestWithParam<ImageRefusal> {};

TEST_P(TreeConverterImageRefusals, LeavesTheImageOutAndSaysWhy) {
    LogCapture log;
    EXPECT_EQ(string("a<img src=\"" + GetParam().src + "\">b"), "ab");
    EXPECT_TRUE(log.contains(GetParam().log)) << log.lines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeConverterImageRefusals,
    testing::Values(
        ImageRefusal{"notBase64", "data:image/png;base64,!!!!",
                     "HTMLTreeConverter img: invalid base64 {mime=image/png}"},
        ImageRefusal{"notAnImage", dataUri("plain bytes"),
                     "HTMLTreeConverter img: NSImage decode failed {bytes=11, mime=image/png}"},
        // Vector images can name other files; they are not decoded.
        ImageRefusal{"vector",
                     dataUri("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>",
                             "image/svg+xml"),
                     "HTMLTreeConverter img: NSImage decode failed"},
        ImageRefusal{"overThePixelCap", dataUri(pngBytes(9000, 1)),
                     "HTMLTreeConverter img: over the image limits"},
        // Refused from the length of its text, before anything is decoded.
        ImageRefusal{"overTheByteCap", "data:image/png;base64," + QString(16 << 20, 'A'),
                     "HTMLTreeConverter img: over the image limits"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
