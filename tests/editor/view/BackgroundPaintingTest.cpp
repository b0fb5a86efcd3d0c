// Painting behind the text of a long document: only the stretches on screen are drawn, each
// still whole.
#include "ViewTestSupport.h"
#include "editor/view/WickTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

class QuoteRecorder final : public BlockBackgroundRenderer {
public:
    QString attributeKey() const override { return TextKey::BlockQuote; }
    void draw(QPainter&, const QRectF& rect) override { rects.append(rect); }
    QList<QRectF> rects;
};

class QuoteExtension final : public test::LambdaExtension {
public:
    QuoteExtension() : LambdaExtension("quotes") {}
    BlockBackgroundRendererList blockBackgroundRenderers() override { return {recorder}; }
    std::shared_ptr<QuoteRecorder> recorder = std::make_shared<QuoteRecorder>();
};

// 100 short quotes (even paragraphs of the first 200), then one quote over paragraphs 200 to
// 299, then 100 plain paragraphs.
struct LongDocument : testing::Test {
    static constexpr int Paragraphs = 400;
    WickTextView view;
    EditorContext context;
    std::shared_ptr<QuoteExtension> extension = std::make_shared<QuoteExtension>();
    TextRange longQuote;

    void SetUp() override {
        context.setTextView(&view);
        context.setExtensions({extension});
        AttributedText doc;
        for (int i = 0; i < Paragraphs; ++i) {
            const qsizetype start = doc.length();
            doc.append(QStringLiteral("paragraph %1\n").arg(i));
            if (i == 200)
                longQuote.location = start;
            if (i == 299)
                longQuote.length = doc.length() - longQuote.location;
            if ((i < 200 && i % 2 == 0) || (i >= 200 && i < 300))
                doc.addAttribute(TextKey::BlockQuote, true, {start, doc.length() - start});
        }
        view.storage().setAttributedText(doc);
        view.resize(400, 300);
        view.viewport()->grab(); // lays the document out
    }
    QRectF shown() const {
        return QRectF(view.viewport()->rect().translated(view.horizontalScrollBar()->value(),
                                                         view.verticalScrollBar()->value()));
    }
    QList<QRectF> paint() {
        extension->recorder->rects.clear();
        view.viewport()->grab();
        return extension->recorder->rects;
    }
    void scrollToParagraph(int number) {
        const QTextBlock block = view.document()->findBlockByNumber(number);
        view.verticalScrollBar()->setValue(
            int(view.document()->documentLayout()->blockBoundingRect(block).top()));
    }
};

TEST_F(LongDocument, ViewDrawsOnlyTheQuotesOnScreen) {
    const QList<QRectF> top = paint();
    ASSERT_FALSE(top.isEmpty());
    EXPECT_LT(top.size(), 30) << "the hundred quotes further down are not drawn";
    for (const QRectF& rect : top)
        EXPECT_TRUE(rect.intersects(shown()));
}

TEST_F(LongDocument, ViewDrawsABlockBegunAboveTheViewportWhole) {
    scrollToParagraph(250);
    const QList<QRectF> rects = paint();
    ASSERT_EQ(rects.size(), 1);
    QRectF whole;
    for (const QRectF& rect : view.lineRects(longQuote, false))
        whole = whole.united(rect);
    EXPECT_EQ(rects.first(), whole);
    EXPECT_LT(rects.first().top(), shown().top());
    EXPECT_GT(rects.first().bottom(), shown().bottom());
}

TEST_F(LongDocument, ViewFindsTheParagraphsOfAnArea) {
    scrollToParagraph(120);
    const TextRange paragraphs = view.paragraphsIn(shown());
    EXPECT_EQ(view.document()->findBlock(int(paragraphs.location)).blockNumber(), 120);
    const int last = view.document()->findBlock(int(paragraphs.end() - 1)).blockNumber();
    EXPECT_GT(last, 125);
    EXPECT_LT(last, 150);
    EXPECT_EQ(view.paragraphsIn(QRectF(0, 0, 400, 1)).location, 0);
}

// The plan for the paragraphs on screen is exactly the whole document's plan's boxes there.
TEST_F(LongDocument, ViewPlansOnlyTheBoxesOnScreen) {
    const TextRange everything{0, view.storage().length()};
    for (const int paragraph : {0, 150, 250, 390}) {
        scrollToParagraph(paragraph);
        const QRectF area = shown();
        QList<QRectF> expected;
        for (const auto& [renderer, rect] : view.blockBackgroundPlan(everything))
            if (rect.intersects(area))
                expected.append(rect);
        QList<QRectF> planned;
        for (const auto& [renderer, rect] : view.blockBackgroundPlan(view.paragraphsIn(area)))
            planned.append(rect);
        EXPECT_EQ(planned, expected) << "scrolled to paragraph " << paragraph;
        EXPECT_EQ(planned, paint()) << "a paint draws the plan";
    }
}

} // namespace
