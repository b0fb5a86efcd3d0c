// The style editor's samples edited in place: the write-back after the last keystroke, at once
// on Done and on Add sample, never into a deleted sample; the stored form of a sample that RTF
// alone cannot carry, read back by whoever reads samples (the AI naming, the collector).

#include "editor/core/EditorContext.h"
#include "editor/core/RichTextCodec.h"
#include "editor/view/WickTextView.h"
#include "kit/PWButtons.h"
#include "kit/PWContextMenuPanel.h"
#include "kit/PWIconMenuButtons.h"
#include "kit/PWPopoverMenuRow.h"
#include "model/Style.h"
#include "model/StyleSample.h"
#include "platform/text/RichTextPackage.h"
#include "styles/StylesTestSupport.h"
#include "ui/styles/StyleEditorModel.h"
#include "ui/styles/StyleEditorView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace penwick::test {
namespace {

class StyleEditorEditingTest : public StylesTest {
protected:
    StyleEditorEditingTest() : store(makeStore()) {
        style = store->createStyle(QStringLiteral("Mail"), {});
        for (const char* text : {"First sample", "Second sample"})
            store->addSample(style, AttributedText(QString::fromLatin1(text)));
        host.resize(900, 700);
    }
    ~StyleEditorEditingTest() override {
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void open() {
        model = new StyleEditorModel(store, style, nullptr, &m_clock);
        view = new StyleEditorView(model, &host, editors);
        host.show();
    }

    // Types `text` at the end of the pane of sample `index`.
    void typeInto(int index, const QString& text) {
        WickTextView* pane = view->samplePane(index);
        ASSERT_NE(pane, nullptr);
        pane->setFocus();
        pane->moveCursor(QTextCursor::End);
        QTest::keyClicks(pane, text);
    }

    QString stored(int index) { return sampleTexts(*style).value(index); }

    // Opens the actions menu of sample row `number` and chooses its only row, "Delete".
    void chooseDelete(int number) {
        auto* actions = view->findChild<PWActionsIconButton*>(
            QStringLiteral("style_editor_sample_%1_actions").arg(number));
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->accessibleName(), QStringLiteral("Sample %1 actions").arg(number));
        actions->openMenu();
        QWidget* panel = PWContextMenuPanel::shared().panel();
        ASSERT_NE(panel, nullptr);
        const auto rows = panel->findChildren<PWPopoverMenuRow*>();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]->label(), "Delete");
        EXPECT_TRUE(rows[0]->isDestructive());
        rows[0]->activate();
    }

    std::shared_ptr<StyleStore> store;
    std::shared_ptr<Style> style;
    QWidget host;
    std::shared_ptr<const EditorCollaborators> editors = std::make_shared<EditorCollaborators>(
        EditorCollaborators{m_clock, m_clock, std::make_shared<PlatformRichTextCodec>()});
    StyleEditorModel* model = nullptr;
    StyleEditorView* view = nullptr;
};

TEST_F(StyleEditorEditingTest, AnEditIsWrittenHalfASecondAfterTheLastKeystroke) {
    open();
    ASSERT_EQ(view->samplePane(0)->toPlainText(), "First sample");
    typeInto(0, QStringLiteral("!!"));
    m_clock.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(stored(0), "First sample");
    typeInto(0, QStringLiteral("?"));
    m_clock.advance(std::chrono::milliseconds(400));
    // The second keystroke started the wait again.
    EXPECT_EQ(stored(0), "First sample");
    m_clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(stored(0), "First sample!!?");
    EXPECT_EQ(stored(1), "Second sample");
    // The pane the user types in is not rebuilt under them.
    EXPECT_EQ(view->samplePane(0)->toPlainText(), "First sample!!?");
}

TEST_F(StyleEditorEditingTest, DoneAndAddSampleWriteAWaitingEditAtOnce) {
    open();
    typeInto(1, QStringLiteral(" edited"));
    QSignalSpy requests(model, &StyleEditorModel::addSamplesRequested);
    view->addSampleButton()->click();
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(stored(1), "Second sample edited");

    typeInto(0, QStringLiteral(" too"));
    model->close();
    EXPECT_EQ(stored(0), "First sample too");
    EXPECT_FALSE(model->hasPendingEdits());
}

TEST_F(StyleEditorEditingTest, AClickOnTheBackdropWritesAndCloses) {
    open();
    typeInto(0, QStringLiteral(" again"));
    QSignalSpy closed(model, &StyleEditorModel::closeRequested);
    // Inside the sheet nothing happens; outside it the editor closes.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    EXPECT_EQ(closed.size(), 0);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(stored(0), "First sample again");
}

TEST_F(StyleEditorEditingTest, ADeletedSampleTakesItsWaitingEditWithIt) {
    open();
    typeInto(0, QStringLiteral(" gone"));
    typeInto(1, QStringLiteral(" kept"));
    model->deleteSample(0);
    // The other sample's edit is kept, in the store and in its rebuilt pane, where the next
    // keystroke continues it.
    EXPECT_EQ(sampleTexts(*style), QStringList{"Second sample kept"});
    EXPECT_FALSE(model->hasPendingEdits());
    ASSERT_EQ(view->samplePane(0)->toPlainText(), "Second sample kept");
    typeInto(0, QStringLiteral("!"));
    m_clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(sampleTexts(*style), QStringList{"Second sample kept!"});
}

TEST_F(StyleEditorEditingTest, DeleteAsksFirstAndDeletesTheSampleItAskedAbout) {
    open();
    // Cancel, and Return (the safe answer is the default): nothing goes.
    auto answer = [](const char* button) {
        QTimer::singleShot(0, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "This sample will be removed from the style.");
            EXPECT_EQ(box->windowTitle(), "Delete sample?");
            // "Return": the key a user presses to take the default.
            if (QLatin1String(button) == QLatin1String("Return"))
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QLatin1String(button))
                    b->click();
            }
        });
    };
    chooseDelete(1);
    ASSERT_TRUE(model->sampleToDelete());
    answer("Cancel");
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->sampleToDelete());
    EXPECT_EQ(style->samples().size(), 2u);
    chooseDelete(1);
    answer("Return");
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->sampleToDelete());
    EXPECT_EQ(style->samples().size(), 2u) << "Return deleted the sample";

    // The sample asked about is the one deleted, even when the list changed meanwhile.
    model->requestDeleteSample(1);
    store->addSample(style, AttributedText(QStringLiteral("Third sample")));
    answer("Delete");
    QCoreApplication::processEvents();
    EXPECT_EQ(sampleTexts(*style), (QStringList{"First sample", "Third sample"}));
}

TEST_F(StyleEditorEditingTest, ASampleHoldingATableIsStoredWholeAndReadsBack) {
    AttributedText text(QStringLiteral("Before "));
    TextAttributes attachment;
    attachment.insert(TextKey::Attachment, QVariant::fromValue(TextAttachment{
                                               TextKey::TableNode, "{\"rows\":2}", {}, {}, {}}));
    text.append(AttributedText(QString(AttachmentCharacter), attachment));
    text.append(AttributedText(QStringLiteral(" after")));
    const QByteArray stored = StyleEditorModel::encodeSample(text);
    EXPECT_TRUE(RichTextPackage::isPackage(stored));
    // Plain text stays RTF, which every reader of samples understands.
    EXPECT_FALSE(RichTextPackage::isPackage(
        StyleEditorModel::encodeSample(AttributedText(QStringLiteral("plain")))));

    auto sample = style->samples().front();
    ASSERT_EQ(store->updateSampleBody(sample, stored), StyleChange::saved);
    const AttributedText read = sample->attributedText();
    EXPECT_TRUE(read.string().startsWith("Before "));
    EXPECT_TRUE(read.string().endsWith(" after"));
}

// The card as the user meets it: the close control and the count in the header, then the name
// under its caption, then the samples under theirs with Add sample above the first row, each row
// numbered with its own actions button. The close control stores the name and closes.
TEST_F(StyleEditorEditingTest, TheCardReadsCloseCountNameThenAddSampleAndNumberedSamples) {
    open();
    host.resize(1000, 800);
    QCoreApplication::processEvents();
    auto* card = view->findChild<QWidget*>("style_editor_modal");
    auto* close = view->findChild<PWCloseButton*>("style_editor_button_close");
    auto* pill = view->findChild<QLabel*>("style_editor_count_pill");
    ASSERT_TRUE(card && close && pill);
    EXPECT_EQ(card->size(), QSize(720, 640));
    EXPECT_EQ(card->geometry().center(), view->rect().center());
    EXPECT_EQ(close->accessibleName(), "Close style editor");
    EXPECT_EQ(pill->text(), "2 / 25");
    auto at = [&](QWidget* w) { return w->mapTo(card, QPoint(0, 0)); };
    EXPECT_LT(at(close).x(), at(pill).x());
    EXPECT_LT(std::abs(at(close).y() - at(pill).y()), 12) << "close and count share the header";

    QLabel* nameCaption = nullptr;
    QLabel* samplesCaption = nullptr;
    for (auto* shown : card->findChildren<QLabel*>()) {
        if (shown->text() == "STYLE NAME")
            nameCaption = shown;
        if (shown->text() == "SAMPLES")
            samplesCaption = shown;
    }
    ASSERT_TRUE(nameCaption && samplesCaption);
    QLineEdit* name = view->nameField();
    EXPECT_EQ(name->objectName(), "style_editor_name_field");
    EXPECT_EQ(name->placeholderText(), "Untitled style");
    auto* first = view->findChild<QWidget*>("style_editor_sample_1");
    auto* second = view->findChild<QWidget*>("style_editor_sample_2");
    ASSERT_TRUE(first && second);
    // Top to bottom.
    const QList<QWidget*> order{close, nameCaption, name, samplesCaption, view->addSampleButton(),
                                first, second};
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(at(order[i - 1]).y(), at(order[i]).y()) << i;
    EXPECT_TRUE(view->findChild<QWidget*>("style_editor_sample_2_actions"));
    EXPECT_FALSE(view->findChild<QWidget*>("style_editor_sample_3_actions"));
    EXPECT_FALSE(view->findChild<QWidget*>("style_editor_done")) << "no Done button";
    QDir().mkpath(QStringLiteral(PENWICK_STYLES_SCREENS));
    host.grab().save(QStringLiteral(PENWICK_STYLES_SCREENS "/style-editor.png"));

    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("  Letters  "));
    QSignalSpy closed(model, &StyleEditorModel::closeRequested);
    close->activate();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(style->name(), "Letters");
}

} // namespace
} // namespace penwick::test
