// What the live editor paints, read off the screen's pixels on a real display: the block-quote
// stripe beside the text, the dashed box around personal data, and the horizontal rule at its
// size.
#include "ViewTestSupport.h"
#include "editor/features/PIIDetectionExtension.h"
#include "editor/view/EditorViewAssembly.h"
#include "editor/view/WickTextView.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"
#include "support/X11TestUtil.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

// The columns (or rows) of `image` within `area` holding a pixel close to `colour`.
QList<int> linesWith(const QImage& image, const QRect& area, const QColor& colour, bool columns,
                     int tolerance = 24) {
    QList<int> found;
    const auto near = [&](QColor pixel) {
        return std::abs(pixel.red() - colour.red()) <= tolerance &&
               std::abs(pixel.green() - colour.green()) <= tolerance &&
               std::abs(pixel.blue() - colour.blue()) <= tolerance;
    };
    const QRect box = area.intersected(image.rect());
    const int outerFrom = columns ? box.left() : box.top();
    const int outerTo = columns ? box.right() : box.bottom();
    for (int outer = outerFrom; outer <= outerTo; ++outer) {
        const int innerFrom = columns ? box.top() : box.left();
        const int innerTo = columns ? box.bottom() : box.right();
        for (int inner = innerFrom; inner <= innerTo; ++inner) {
            if (near(image.pixelColor(columns ? QPoint(outer, inner) : QPoint(inner, outer)))) {
                found.append(outer);
                break;
            }
        }
    }
    return found;
}

// A translucent colour as it shows over the editor's white.
QColor onWhite(const QColor& colour) {
    const auto mix = [&](float channel) {
        return int(255 * (channel * colour.alphaF() + 1 - colour.alphaF()));
    };
    return QColor(mix(colour.redF()), mix(colour.greenF()), mix(colour.blueF()));
}

struct Painting : testing::Test {
    VirtualScheduler scheduler;
    std::shared_ptr<PIIDetectionExtension> detection = std::make_shared<PIIDetectionExtension>(
        scheduler, PIIDetectionExtension::Options{true, "US"});
    EditorCollaborators collaborators{scheduler, scheduler,
                                      std::make_shared<PlatformRichTextCodec>()};
    std::unique_ptr<EditorViewAssembly> editor;

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        SystemLog::shared().setEchoEnabled(false);
        EditorExtensionList extensions =
            EditorAssembly::presetExtensions(collaborators, ExtensionCatalogue::Preset::full);
        extensions.append(detection);
        editor = std::make_unique<EditorViewAssembly>(collaborators, extensions);
        view().resize(600, 300);
        view().show();
        ASSERT_TRUE(test::waitUntil([&] { return view().windowHandle()->isExposed(); }));
    }
    WickTextView& view() { return editor->view(); }
    EditorContext& context() { return editor->context(); }
    void setText(const QString& content) {
        view().storage().setAttributedText(
            AttributedText(content, EditorContext::defaultTypingAttributes()));
        view().storage().setSelectedRange({0, 0});
        scheduler.advance(2s);
    }
    // What the X server shows of the text now.
    QImage shot() {
        scheduler.runUntilIdle();
        QWidget* text = view().viewport();
        text->repaint();
        test::waitUntil([] { return false; }, 200);
        const QPoint origin = text->mapTo(text->window(), QPoint(0, 0));
        return text->screen()
            ->grabWindow(text->window()->winId(), origin.x(), origin.y(), text->width(),
                         text->height())
            .toImage();
    }
    // The first line's band of the viewport.
    QRect firstLine() {
        const QRectF line = view().lineRects({0, 1}, false).first();
        return line.toAlignedRect().intersected(view().viewport()->rect());
    }
};

TEST_F(Painting, TheQuoteStripeLiesInTheIndentBeforeTheText) {
    setText(QStringLiteral("Quoted words here\nplain\n"));
    context().executeCommand(QStringLiteral("toggleBlockQuote"));
    const QImage image = shot();
    const QRect band = firstLine();
    const QList<int> stripe = linesWith(image, band, QColor(0x00, 0x7A, 0xFF), true, 30);
    const QList<int> ink = linesWith(image, band, QColor(0x4A, 0x4A, 0x4F), true, 40);
    ASSERT_FALSE(stripe.isEmpty()) << "no stripe drawn";
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(stripe.last(), ink.first()) << "the stripe (to x " << stripe.last()
                                          << ") runs into the text (from x " << ink.first() << ")";
}

// Personal data: a pale box 2 points wider than the text on each side, outlined with dashes.
TEST_F(Painting, PersonalDataIsDrawnInADashedBoxAroundTheText) {
    setText(QStringLiteral("Call 650 253 0000 now\n"));
    ASSERT_FALSE(detection->detectedEntities().isEmpty());
    const TextRange found = detection->detectedEntities().first().range;
    const QImage image = shot();
    const QRectF text = view().lineRects(found, true).first();
    const QColor border = onWhite(PIIDetectionExtension::boxBorderColor());
    // The outline's top edge, above the text: dashes of the border colour with gaps between.
    const QRect top(int(text.left()), int(text.top()) - 3, int(text.width()), 4);
    const QList<int> dashed = linesWith(image, top, border, true, 40);
    EXPECT_GT(dashed.size(), text.width() / 3) << "no outline above the text";
    EXPECT_LT(dashed.size(), text.width() - 4) << "the outline is not dashed";
    // Its sides, 2 points outside the text.
    const QRect band(int(text.left()) - 5, int(text.center().y()) - 2, int(text.width()) + 10, 4);
    const QList<int> sides = linesWith(image, band, border, true, 40);
    ASSERT_FALSE(sides.isEmpty());
    EXPECT_NEAR(sides.first(), text.left() - 2, 1.5);
    EXPECT_NEAR(sides.last(), text.right() + 2, 1.5);
}

// A rule is a 1-point line of #D2D2D7, 368 points long, with 16 points clear on either side of
// its 400-point cell.
TEST_F(Painting, AHorizontalRuleIsDrawnAtItsOwnSize) {
    setText(QStringLiteral("above\n"));
    view().storage().setSelectedRange({6, 0});
    ASSERT_TRUE(context().executeCommand(QStringLiteral("insertHorizontalRule")));
    const QImage image = shot();
    const QColor rule(0xD2, 0xD2, 0xD7);
    // Rows the rule crosses: far more of its colour than any anti-aliased letter leaves.
    QList<QList<int>> lines;
    for (int y = 0; y < image.height(); ++y) {
        const QList<int> columns = linesWith(image, QRect(0, y, image.width(), 1), rule, true, 6);
        if (columns.size() > 100)
            lines.append(columns);
    }
    ASSERT_FALSE(lines.isEmpty()) << "no rule drawn";
    EXPECT_EQ(lines.size(), 1) << "a 1-point line";
    EXPECT_NEAR(lines.first().last() - lines.first().first() + 1, 368, 2);
}

} // namespace
