// Copy and paste of HTML in the live editor: what the editor copies is the HTML serializer's,
// and pasted HTML is read by the editor's own tree converter, never by the text widget's.
#include "ViewTestSupport.h"
#include "editor/core/EditorClipboard.h"
#include "editor/interchange/HTMLSerializer.h"
#include "editor/view/EditorViewAssembly.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QStringEncoder>
#include <QTest>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

struct HtmlClipboard : testing::Test {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler,
                                      std::make_shared<PlatformRichTextCodec>()};
    EditorViewAssembly editor{collaborators, ExtensionCatalogue::Preset::full};
    WickTextView& view = editor.view();

    void SetUp() override {
        SystemLog::shared().setEchoEnabled(false);
        view.resize(500, 300);
        view.show();
    }

    void load(const AttributedText& text) {
        view.storage().setAttributedText(text);
        view.removeAllUndoActions();
    }

    // Pastes `data` (handed to the clipboard) over the whole text.
    void pasteOverAll(QMimeData* data) {
        QApplication::clipboard()->setMimeData(data);
        view.storage().setSelectedRange({0, view.storage().length()});
        view.paste();
    }

    // A structured document the way the editor holds one.
    static AttributedText structured() {
        const TextAttributes base = EditorContext::defaultTypingAttributes();
        AttributedText text(QString::fromUtf8("Plan 😀\n• first\n◦ nested\n☑ done\nsee site\n"),
                            base);
        text.addAttribute(TextKey::Heading, 1, {0, 8});
        TextFont bold = *TextAttr::font(base);
        bold.weight = TextFont::Bold;
        text.addAttribute(TextKey::Font, QVariant::fromValue(bold), {0, 7});
        text.addAttribute(TextKey::ListLevel, 1, {8, 8});
        text.addAttribute(TextKey::ListType, QStringLiteral("bullet"), {8, 8});
        text.addAttribute(TextKey::ListLevel, 2, {16, 9});
        text.addAttribute(TextKey::ListType, QStringLiteral("bullet"), {16, 9});
        text.addAttribute(TextKey::ListLevel, 1, {25, 7});
        text.addAttribute(TextKey::ListType, QStringLiteral("task"), {25, 7});
        text.addAttribute(TextKey::TaskItem, true, {25, 7});
        text.addAttribute(TextKey::Link, QUrl("https://example.com"), {36, 4});
        return text;
    }
};

TEST_F(HtmlClipboard, CopyOffersTheSerializersHtml) {
    const AttributedText text = structured();
    load(text);
    view.storage().setSelectedRange({0, text.length()});
    view.copyToClipboard();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const AttributedText selection = view.storage().attributedSubstring({0, text.length()});
    const QString expected =
        "<meta charset=\"utf-8\">" +
        HTMLSerializer::serialize(selection, DocumentAnnotations::extract(selection));
    EXPECT_EQ(QString::fromUtf8(copied->data(ClipboardFormat::Html)), expected);
    EXPECT_TRUE(expected.contains(QString::fromUtf8("<h1><strong>Plan 😀</strong></h1>")))
        << expected.toStdString();
    EXPECT_TRUE(expected.contains("<ul><li>first<ul><li>nested</li></ul></li></ul>"));
    EXPECT_TRUE(expected.contains("<input type=\"checkbox\" checked disabled> done"));
    EXPECT_TRUE(expected.contains("<a href=\"https://example.com\">site</a>"));
}

TEST_F(HtmlClipboard, PastedHtmlIsReadByTheTreeConverter) {
    load(AttributedText("replace me", EditorContext::defaultTypingAttributes()));
    // UTF-16 with a byte-order mark, as some programs put HTML on the X11 clipboard.
    QStringEncoder toUtf16(QStringConverter::Utf16LE);
    auto* data = new QMimeData;
    data->setData(ClipboardFormat::Html,
                  "\xFF\xFE" + QByteArray(toUtf16(QString::fromUtf8(
                                   "<h2>Title 𝄞</h2><ul><li>one</li><li><a "
                                   "href=\"javascript:alert(1)\">two</a></li></ul>"))));
    pasteOverAll(data);
    const TextStorage& storage = view.storage();
    ASSERT_EQ(storage.string(), QString::fromUtf8("Title 𝄞\n• one\n• two"));
    EXPECT_EQ(storage.attribute(TextKey::Heading, 0), 2);
    EXPECT_EQ(storage.attribute(TextKey::ListLevel, 10), 1);
    EXPECT_EQ(storage.attribute(TextKey::ListType, 10), "bullet");
    EXPECT_FALSE(storage.attribute(TextKey::Link, 17).isValid());
    EXPECT_FALSE(storage.attribute(TextKey::PreAnnotated, 0).isValid());
    view.undo();
    EXPECT_EQ(storage.string(), "replace me") << "the paste is one undo step";
}

TEST_F(HtmlClipboard, CopiedHtmlPastesBackAsItWas) {
    const AttributedText text = structured();
    load(text);
    view.storage().setSelectedRange({0, text.length() - 1});
    view.copyToClipboard();
    // Another program offers only what it understands: the HTML and the plain text.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    auto* foreign = new QMimeData;
    foreign->setData(ClipboardFormat::Html, copied->data(ClipboardFormat::Html));
    foreign->setText(copied->text());
    const AttributedText before = view.storage().attributedSubstring({0, text.length() - 1});

    load(AttributedText("x", EditorContext::defaultTypingAttributes()));
    pasteOverAll(foreign);
    const AttributedText after = view.storage().attributedText();
    EXPECT_EQ(after.string(), before.string());
    EXPECT_EQ(DocumentAnnotations::extract(after).listItems,
              DocumentAnnotations::extract(before).listItems);
    EXPECT_EQ(after.attribute(TextKey::Heading, 0), 1);
    EXPECT_EQ(after.attribute(TextKey::TaskItem, 26), true);
    EXPECT_EQ(after.attribute(TextKey::Link, 37), QUrl("https://example.com"));
}

// HTML the reader refuses (here nested past its limit) is never handed to the text widget's own
// HTML import, which has no limits: the plain text beside it is pasted, or else the words of the
// HTML read without its structure; either way the user hears its formatting was lost.
TEST_F(HtmlClipboard, RefusedHtmlFallsBackToPlainTextOnly) {
    const QByteArray bomb = QByteArray("<div>").repeated(20000) + "<b>bomb</b>";
    load(AttributedText("before", EditorContext::defaultTypingAttributes()));
    auto* withText = new QMimeData;
    withText->setData(ClipboardFormat::Html, bomb);
    withText->setText("plain words");
    pasteOverAll(withText);
    EXPECT_EQ(view.storage().string(), "plain words");

    EXPECT_TRUE(view.pasteNotice().text().contains("formatting could not be read"));

    load(AttributedText("kept", EditorContext::defaultTypingAttributes()));
    auto* htmlOnly = new QMimeData;
    htmlOnly->setData(ClipboardFormat::Html, bomb);
    pasteOverAll(htmlOnly);
    EXPECT_EQ(view.storage().string(), "bomb");
    EXPECT_TRUE(view.pasteNotice().text().contains("formatting could not be read"));
}

// Word's list paragraphs, as Word puts them on the clipboard, paste as the editor's own lists.
TEST_F(HtmlClipboard, WordListsPasteAsTheEditorsLists) {
    load(AttributedText("x", EditorContext::defaultTypingAttributes()));
    auto* data = new QMimeData;
    data->setData(
        ClipboardFormat::Html,
        "<html><body><!--StartFragment--><p class=MsoListParagraphCxSpFirst "
        "style='text-indent:-.25in;mso-list:l0 level1 lfo1'><![if !supportLists]><span "
        "style='mso-list:Ignore'>1.<span style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp; "
        "</span></span><![endif]>First<o:p></o:p></p>\r\n<p class=MsoListParagraphCxSpLast "
        "style='margin-left:1.0in;text-indent:-.25in;mso-list:l0 level2 lfo1'><![if "
        "!supportLists]><span style='mso-list:Ignore'>a.<span style='font:7.0pt \"Times New "
        "Roman\"'>&nbsp;&nbsp; </span></span><![endif]>Nested<o:p></o:p></p><!--EndFragment-->"
        "</body></html>");
    data->setText("1. First\na. Nested");
    pasteOverAll(data);
    const TextStorage& storage = view.storage();
    ASSERT_EQ(storage.string(), "1. First\na. Nested");
    EXPECT_EQ(storage.attribute(TextKey::ListType, 0), "ordered");
    EXPECT_EQ(storage.attribute(TextKey::ListLevel, 0), 1);
    EXPECT_EQ(storage.attribute(TextKey::ListLevel, 9), 2);
}

// Pasted Markdown whose fence and code share a line loses no words and swallows no lines.
TEST_F(HtmlClipboard, MarkdownFenceOnOneLineKeepsEveryWord) {
    load(AttributedText("x", EditorContext::defaultTypingAttributes()));
    auto* data = new QMimeData;
    data->setText("Install it:\n```npm install x```\nthen **run** it\n- done");
    pasteOverAll(data);
    const TextStorage& storage = view.storage();
    ASSERT_EQ(storage.string(),
              QString::fromUtf8("Install it:\nnpm install x\nthen run it\n• done"));
    EXPECT_TRUE(TextAttr::font(storage.attributesAt(31)).value_or(TextFont()).isBold());
    EXPECT_FALSE(storage.attribute(TextKey::CodeBlock, 30).toBool()) << "later lines are no code";
}

} // namespace
