// Copy, cut and copy as Markdown through the clipboard extension of a headless editor, and the
// reading of our own type's annotations.
#include "editor/features/ClipboardExtension.h"
#include "editor/core/EditorContext.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/extensions/TableExtension.h"
#include "editor/extensions/TableModel.h"
#include "editor/features/EditorAssembly.h"
#include "foundation/VirtualScheduler.h"
#include "platform/text/Rtf.h"
#include "support/LogCapture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

struct ClipboardTest : testing::Test {
    test::LogCapture log;
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler,
                                      std::make_shared<PlatformRichTextCodec>()};
    HeadlessEditorAssembly editor{collaborators};
    EditorContext& context = editor.context();
    std::shared_ptr<ClipboardExtension> clipboard = context.extension<ClipboardExtension>();

    void SetUp() override {
        ASSERT_TRUE(clipboard);
        // Something of another program's, to see whether a call replaced it.
        auto* before = new QMimeData;
        before->setText("previous");
        QGuiApplication::clipboard()->setMimeData(before);
    }
    void load(const AttributedText& text, TextRange selection) {
        editor.storage().setAttributedText(text);
        editor.storage().setSelectedRange(selection);
        editor.view().removeAllUndoActions();
    }
    void load(const QString& text, TextRange selection) {
        load(AttributedText(text, EditorContext::defaultTypingAttributes()), selection);
    }
    static const QMimeData& copied() { return *QGuiApplication::clipboard()->mimeData(); }
};

// A table copies into every flavour another program reads: a table in the HTML, tab-separated
// rows in the plain text, its text escaped in both.
TEST_F(ClipboardTest, ATableIsInTheHTMLAndPlainFlavours) {
    TableModel table;
    table.columns = {TableModel::Column::titled("Name"), TableModel::Column::titled("Price")};
    table.rows = {{TableModel::Cell::withText("Tea"), TableModel::Cell::withText("<3 €")},
                  {TableModel::Cell::withText("Cake"), TableModel::Cell::withText("5")}};
    AttributedText text("Menu\n", EditorContext::defaultTypingAttributes());
    text.append(AttributedText(
        QString(AttachmentCharacter),
        {{TextKey::Attachment, QVariant::fromValue(TableExtension::attachmentFor(table))}}));
    text.append(AttributedText("\nEnjoy", EditorContext::defaultTypingAttributes()));
    load(text, {0, text.length()});
    ASSERT_TRUE(clipboard->copy(context));
    const QString html = copied().html();
    EXPECT_TRUE(html.contains("<table>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<th>Name</th><th>Price</th>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<td>Tea</td><td>&lt;3 €</td>")) << html.toStdString();
    EXPECT_FALSE(html.contains("<p><table>")) << "a table is a block of its own";
    EXPECT_EQ(copied().text().toStdString(), "Menu\nName\tPrice\nTea\t<3 €\nCake\t5\nEnjoy");
}

TEST_F(ClipboardTest, CopyWritesFourFlavoursOfTheSelection) {
    load(QString("one") + QChar::LineSeparator + "two three", {0, 7});
    ASSERT_TRUE(clipboard->copy(context));
    const QMimeData& data = copied();
    EXPECT_EQ(data.formats().mid(0, 4),
              QStringList({ClipboardFormat::Own, ClipboardFormat::Rtf, ClipboardFormat::Html,
                           ClipboardFormat::Plain}));
    EXPECT_EQ(data.text(), "one\ntwo") << "a line separator is a line feed in plain text";
    EXPECT_TRUE(RtfReader::looksLikeRtf(data.data(ClipboardFormat::Rtf)));
    EXPECT_TRUE(data.html().startsWith("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(data.html().contains("one<br")) << "HTML from the unchanged text";
    const QJsonObject own = QJsonDocument::fromJson(data.data(ClipboardFormat::Own)).object();
    EXPECT_EQ(own.size(), 7) << "seven lists, all empty";
    for (const auto& list : own)
        EXPECT_TRUE(list.toArray().isEmpty());
    EXPECT_TRUE(log.contains("Multi-format copy {formats=custom,rtf,html,string, "
                             "hasAnnotations=false, length=7}"));
}

TEST_F(ClipboardTest, AnnotationsAreRelativeToTheSelection) {
    AttributedText list(QString::fromUtf8("• a\n◦ bb\n• ccc\n"),
                        EditorContext::defaultTypingAttributes());
    list.addAttribute(TextKey::ListLevel, 1, list.fullRange());
    list.addAttribute(TextKey::ListLevel, 2, {4, 5});
    list.addAttribute(TextKey::ListType, QStringLiteral("bullet"), list.fullRange());
    load(list, {4, 11});
    ASSERT_TRUE(clipboard->copy(context));
    const auto annotations = clipboard->readAnnotations(copied());
    ASSERT_TRUE(annotations);
    ASSERT_EQ(annotations->listItems.size(), 2);
    EXPECT_EQ(annotations->listItems[0].range, (DocumentAnnotations::CodableRange{0, 5}));
    EXPECT_EQ(annotations->listItems[1].range, (DocumentAnnotations::CodableRange{5, 6}));
    EXPECT_TRUE(log.contains("hasAnnotations=true"));
}

TEST_F(ClipboardTest, NothingSelectedLeavesTheClipboardAlone) {
    load(QString("text"), {2, 0});
    EXPECT_FALSE(clipboard->copy(context));
    EXPECT_FALSE(clipboard->cut(context));
    EXPECT_FALSE(context.dispatchKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(copied().text(), "previous");
    EXPECT_FALSE(log.contains("copy"));
}

TEST_F(ClipboardTest, CutDeletesAsOneUndoStepUnlessTheViewRefuses) {
    load(QString("keep cut keep"), {5, 4});
    ASSERT_TRUE(clipboard->cut(context));
    EXPECT_EQ(editor.storage().string(), "keep keep");
    EXPECT_EQ(editor.storage().selectedRange(), (TextRange{5, 0}));
    EXPECT_EQ(copied().text(), "cut ");
    editor.view().undo();
    EXPECT_EQ(editor.storage().string(), "keep cut keep");

    load(QString("read only"), {0, 4});
    context.setEditable(false);
    EXPECT_TRUE(clipboard->cut(context)) << "the copy was made";
    EXPECT_EQ(editor.storage().string(), "read only");
    EXPECT_EQ(copied().text(), "read");
}

TEST_F(ClipboardTest, CopyAsMarkdownPutsOnlyMarkdownText) {
    AttributedText text("Title\nbody", EditorContext::defaultTypingAttributes());
    text.addAttribute(TextKey::Heading, 2, {0, 6});
    load(text, {0, text.length()});
    ASSERT_TRUE(context.dispatchKey(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(copied().formats(), QStringList({ClipboardFormat::Plain}));
    EXPECT_EQ(copied().text(), "## Title\n\nbody");
    EXPECT_EQ(editor.view().announcements().value(0), "Copied as Markdown");
    EXPECT_TRUE(log.contains("Copy as Markdown {length=10, markdownLength=14}"));
}

TEST_F(ClipboardTest, ReadingOurTypeGivesAnnotationsOnlyWhenThereAreAny) {
    QMimeData none;
    none.setText("x");
    EXPECT_FALSE(clipboard->readAnnotations(none));

    QMimeData empty;
    empty.setData(ClipboardFormat::Own, *DocumentAnnotations().encoded());
    EXPECT_FALSE(clipboard->readAnnotations(empty));

    QMimeData garbage;
    garbage.setData(ClipboardFormat::Own, "<html>not annotations</html>");
    EXPECT_FALSE(clipboard->readAnnotations(garbage));
    EXPECT_EQ(log.count("Failed to decode annotations, returning empty"), 1);
}

} // namespace
