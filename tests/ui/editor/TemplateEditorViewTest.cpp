// The template editor's screen offscreen on the virtual clock, opened by the layer as the main
// window opens it, over a scripted editor page for the web engine: the unsaved-changes question
// as a reader hears it, and the web editor's link entry from the page's request to the link in
// the page.
#include "EditorTestSupport.h"

#include "editor/features/LinkPopoverModel.h"
#include "editor/view/LinkPopoverView.h"
#include "editor/view/WickTextView.h"
#include "settings/Preferences.h"
#include "ui/editor/NativeTemplatePane.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "webeditor/core/FakeEditorPage.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/view/EditorFooterBar.h"
#include "webeditor/view/WebRichTextEditor.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

// What a screen reader says for a widget (and what its label shows, mnemonics taken out).
QString spoken(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// A tall image's PNG on the clipboard: 10 by 9000 pixels, over the 8192 a side images go in under.
void copyTallImage() {
    QImage tall(10, 9000, QImage::Format_Mono);
    tall.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tall.save(&buffer, "PNG");
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QApplication::clipboard()->setMimeData(data);
}

class TemplateEditorViewTest : public test::EditorLayerTest {
protected:
    // The stored template open in the web engine (its page ready) or the native one.
    TemplateEditorView& open(bool web) {
        if (!web)
            m_defaults.setValue(PreferenceKeys::useWebTemplateEditor.toString(), false);
        makeLayer();
        m_host.show();
        EXPECT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
        if (web && m_page)
            m_page->ready();
        return editor();
    }
};

TEST_F(TemplateEditorViewTest, TheUnsavedChangesQuestionReadsItsButtonsAsWritten) {
    TemplateEditorView& editor = open(false);
    TextStorage& storage = editor.pane().textView().storage();
    storage.replace({storage.length(), 0}, QStringLiteral(" and more"));
    QTest::keyClick(&editor.pane().textView(), Qt::Key_Escape);
    QMessageBox* question = editor.confirmation();
    ASSERT_TRUE(question) << "Escape on a dirty editor asks";
    QStringList buttons;
    for (QAbstractButton* button : question->buttons())
        buttons << spoken(button);
    buttons.sort();
    EXPECT_EQ(buttons.join(QStringLiteral(" | ")).toStdString(), "Cancel | Discard | Save & Close");
}

// An image above 8192 pixels a side pasted into the text is refused with the warning that says
// why, not in silence.
// A library kept in memory only (Continue Without Saving, as this one is): the footer never
// says a save is saved, since nothing of it outlives Penwick.
TEST_F(TemplateEditorViewTest, WithTheLibraryNotKeptASaveIsNotCalledSaved) {
    TemplateEditorView& editor = open(false);
    TextStorage& storage = editor.pane().textView().storage();
    storage.replace({storage.length(), 0}, QStringLiteral(" and more"));
    ASSERT_TRUE(editor.model().save());
    EXPECT_EQ(editor.footer().statusText(), QStringLiteral("Kept until Penwick quits"));
}

TEST_F(TemplateEditorViewTest, AnOversizedPastedImageIsRefusedWithAWarning) {
    TemplateEditorView& editor = open(false);
    copyTallImage();
    WickTextView& text = editor.pane().textView();
    const QString before = text.storage().string();
    text.paste();
    EXPECT_EQ(text.storage().string(), before) << "nothing went in";
    QMessageBox* warning = editor.imageWarning();
    ASSERT_TRUE(warning) << "refused in silence";
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->icon(), QMessageBox::Warning);
    EXPECT_EQ(warning->text().toStdString(),
              "Image dimensions 10×9000 exceed the 8192×8192 limit.");
}

TEST_F(TemplateEditorViewTest, TheWebEditorRefusesAnOversizedPastedImageWithAWarning) {
    TemplateEditorView& editor = open(true);
    ASSERT_TRUE(editor.webEditor());
    copyTallImage();
    m_page->take();
    m_page->post(QStringLiteral("pasteIntercept"), QJsonObject{{"html", ""}, {"text", ""}});
    m_clock.runUntilIdle();
    EXPECT_FALSE(m_page->take().join('\n').contains(QStringLiteral("insertHTMLAtSelection")));
    QMessageBox* warning = editor.imageWarning();
    ASSERT_TRUE(warning) << "refused in silence";
    EXPECT_EQ(warning->text().toStdString(),
              "Image dimensions 10×9000 exceed the 8192×8192 limit.");
}

class WebLinkEntryTest : public TemplateEditorViewTest {
protected:
    LinkPopoverView* entry(TemplateEditorView& editor) {
        return editor.findChild<LinkPopoverView*>();
    }
    void requestLink(const QString& text, int from, int to) {
        m_page->post(QStringLiteral("linkRequested"),
                     QJsonObject{{"text", text}, {"from", from}, {"to", to}});
    }
};

TEST_F(WebLinkEntryTest, ThePagesRequestOpensTheEntryAndTheLinkGoesToThePage) {
    TemplateEditorView& editor = open(true);
    ASSERT_TRUE(editor.webEditor());
    m_page->take();
    requestLink(QStringLiteral("Letter"), 9, 15);
    LinkPopoverView* popover = entry(editor);
    ASSERT_TRUE(popover && popover->isVisible()) << "the request shows the link entry";
    EXPECT_EQ(popover->displayField()->text(), QStringLiteral("Letter"));
    EXPECT_TRUE(popover->urlField()->text().isEmpty());
    EXPECT_FALSE(popover->insertButton()->isEnabled());

    QTest::keyClicks(popover->urlField(), QStringLiteral("example.com/page"));
    EXPECT_TRUE(popover->insertButton()->isEnabled()) << "a bare host is taken as https";
    QTest::keyClick(popover->urlField(), Qt::Key_Return);
    const QString sent = m_page->take().join('\n');
    EXPECT_TRUE(sent.contains(QStringLiteral("applyLink")) &&
                sent.contains(QStringLiteral("https://example.com/page")) &&
                sent.contains(QStringLiteral("\"from\":9")) &&
                sent.contains(QStringLiteral("\"to\":15")))
        << sent.toStdString();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(editor.webEditorState()->pendingLinkRequest().has_value());
}

TEST_F(WebLinkEntryTest, AnUnsafeTargetIsRefusedAsItIsTypedAndCancelSendsNothing) {
    TemplateEditorView& editor = open(true);
    ASSERT_TRUE(editor.webEditor());
    requestLink(QString(), 3, 3);
    LinkPopoverView* popover = entry(editor);
    ASSERT_TRUE(popover && popover->isVisible());
    m_page->take();
    QTest::keyClicks(popover->urlField(), QStringLiteral("javascript:alert(1)"));
    EXPECT_FALSE(popover->insertButton()->isEnabled());
    EXPECT_TRUE(popover->errorLabel()->isVisible());
    QTest::keyClick(popover->urlField(), Qt::Key_Return);
    EXPECT_TRUE(popover->isVisible()) << "Return does nothing while the target is refused";
    popover->cancelButton()->click();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(m_page->take().join('\n').contains(QStringLiteral("applyLink")));
    EXPECT_FALSE(editor.webEditorState()->pendingLinkRequest().has_value());

    // A second request for the same range opens the entry again, fresh.
    requestLink(QStringLiteral("ab"), 3, 5);
    ASSERT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->urlField()->text().isEmpty());
    EXPECT_EQ(popover->displayField()->text(), QStringLiteral("ab"));
}

} // namespace
