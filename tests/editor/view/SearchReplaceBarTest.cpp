// The find-and-replace bar over a live editor: what it shows, what its buttons do to the
// document and its undo history, and that search hits never reach copies or saved files.
#include "editor/view/SearchReplaceBar.h"
#include "editor/features/PIIDetectionExtension.h"
#include "editor/features/SearchReplaceBarModel.h"
#include "editor/features/SearchReplaceExtension.h"
#include "editor/features/SearchTestSupport.h"
#include "editor/view/EditorViewAssembly.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

using namespace penwick;

namespace {

struct LiveSearch : testing::Test {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler,
                                      std::make_shared<PlatformRichTextCodec>()};
    QWidget window;
    EditorViewAssembly editor{collaborators,
                              test::featurePreset(collaborators, ExtensionCatalogue::Preset::full),
                              &window};
    WickTextView& view = editor.view();
    SearchReplaceBarModel model{editor.context()};
    SearchReplaceBar* bar = new SearchReplaceBar(model, &view, &window);

    void SetUp() override {
        SystemLog::shared().setEchoEnabled(false);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(bar);
        column->addWidget(&view);
        window.resize(600, 400);
        window.show();
        view.storage().setAttributedText(AttributedText("The cat sat on the mat.\nA cat is a cat.",
                                                        EditorContext::defaultTypingAttributes()));
        view.removeAllUndoActions();
    }
    QString text() { return view.storage().string(); }
};

// The bar's texts at the sizes of the rest of the editor screen (the kit's pixel sizes): the
// fields' 12, the titles' 11 and the counter's 10.
TEST_F(LiveSearch, TheBarsTextsHaveTheirSizes) {
    model.toggleReplace();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(bar->searchField(), "cat");
    QMap<QString, int> sizes;
    for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty())
            sizes[button->text()] = QFontInfo(button->font()).pixelSize();
    }
    sizes[QStringLiteral("find field")] = QFontInfo(bar->searchField()->font()).pixelSize();
    sizes[QStringLiteral("replace field")] = QFontInfo(bar->replaceField()->font()).pixelSize();
    sizes[QStringLiteral("counter")] = QFontInfo(bar->counter()->font()).pixelSize();
    const QMap<QString, int> expected{
        {"Replace", 11}, {"All", 11}, {"find field", 12}, {"replace field", 12}, {"counter", 10}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(sizes.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(LiveSearch, ControlFOpensTheBarAndTypingSearches) {
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->replaceRow()->isVisible());
    QTest::keyClicks(bar->searchField(), "CAT");
    EXPECT_EQ(model.matchCount(), 3);
    EXPECT_EQ(bar->counter()->text(), "1/3");
    EXPECT_EQ(view.textCursor().selectedText(), "cat");
    QTest::keyClicks(bar->searchField(), "z");
    EXPECT_EQ(bar->counter()->text(), "0 results");

    QTest::keyClick(bar->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible()) << "Escape in the field closes search";
    EXPECT_EQ(bar->searchField()->text(), "");
    EXPECT_TRUE(editor.context().decorations().isEmpty());
}

TEST_F(LiveSearch, ReplaceAllIsUndoneInOneStep) {
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    model.toggleReplace();
    EXPECT_TRUE(bar->replaceRow()->isVisible());
    QTest::keyClicks(bar->searchField(), "cat");
    QTest::keyClicks(bar->replaceField(), "dog");
    auto* all = bar->replaceRow()->findChildren<SearchReplaceBar::Button*>().last();
    ASSERT_EQ(all->text(), "All");
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(text(), "The dog sat on the mat.\nA dog is a dog.");
    ASSERT_TRUE(view.canUndo());
    view.undo();
    EXPECT_EQ(text(), "The cat sat on the mat.\nA cat is a cat.");
    EXPECT_FALSE(view.canUndo()) << "one step held every replacement";
}

TEST_F(LiveSearch, HitsStayOutOfCopiesAndSavedText) {
    const QByteArray savedBefore = *editor.context().exportRichTextData();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(bar->searchField(), "cat");
    ASSERT_EQ(editor.context().decorations().decorations(DecorationKind::search).size(), 3);

    const QByteArray saved = *editor.context().exportRichTextData();
    EXPECT_EQ(saved, savedBefore) << "saving with search open writes the same document";
    EXPECT_FALSE(saved.contains("\\red255\\green235\\blue140"));

    view.selectAll();
    view.copyToClipboard();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    for (const QString& format : copied->formats()) {
        const QByteArray data = copied->data(format).toLower();
        for (const QByteArray& colour : {QByteArray("ffeb8c"), QByteArray("ffbf4d"),
                                         QByteArray("255, 235, 140"), QByteArray("<mark")})
            EXPECT_FALSE(data.contains(colour)) << format.toStdString() << " has " << colour.data();
    }
}

// Personal data in the live editor: found while typing, drawn behind the text, and never copied.
TEST(LivePersonalData, FindingsAreDrawnAndStayOutOfCopies) {
    SystemLog::shared().setEchoEnabled(false);
    VirtualScheduler scheduler;
    const EditorCollaborators collaborators{scheduler, scheduler,
                                            std::make_shared<PlatformRichTextCodec>()};
    auto detection = std::make_shared<PIIDetectionExtension>(
        scheduler, PIIDetectionExtension::Options{true, QStringLiteral("US")});
    auto extensions = test::featurePreset(collaborators, ExtensionCatalogue::Preset::full);
    extensions.append(detection);
    EditorViewAssembly editor(collaborators, extensions);
    WickTextView& view = editor.view();
    view.resize(500, 200);
    view.show();
    QTest::keyClicks(&view, "Card   4111 1111 1111 1111   done");
    scheduler.advance(PIIDetectionExtension::scanDelay);
    ASSERT_EQ(detection->detectedEntities().size(), 1);
    EXPECT_EQ(detection->detectedEntities().first().category, PIICategory::creditCard);

    const QImage shot = view.viewport()->grab().toImage();
    const QColor expected = PIIDetectionExtension::boxFillColor();
    const QPoint inside = view.lineRects({11, 1}, true).first().center().toPoint(); // a space
    const QColor seen = shot.pixelColor(inside);
    EXPECT_NE(seen, QColor(Qt::white)) << "the finding's box is drawn behind the text";
    EXPECT_NEAR(seen.red(), 255, 2);
    EXPECT_LT(seen.blue(), 248) << "tinted by " << expected.name().toStdString();

    view.selectAll();
    view.copyToClipboard();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->html().contains("background", Qt::CaseInsensitive));
}

} // namespace
