#include "editor/extensions/BlockExtensions.h"
#include "editor/extensions/BlockRenderers.h"
#include "editor/extensions/CommentExtension.h"
#include "editor/extensions/ImageExtension.h"
#include "editor/extensions/ListExtensions.h"
#include "foundation/Clock.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

const QRectF kRun(20, 30, 200, 40);

TEST(BlockRenderers, ShapeGeometry) {
    struct Case {
        const char* name;
        std::shared_ptr<ShapeRenderer> renderer;
        QString key;
        QList<RenderedShape> shapes;
    };
    const QColor bg(1, 2, 3), line(4, 5, 6);
    const QList<Case> cases{
        {"quote",
         std::make_shared<BlockQuoteRenderer>(bg, line),
         TextKey::BlockQuote,
         {{QRectF(20, 26, 200, 48), 6, bg, 0}, {QRectF(24, 30, 3, 40), 1.5, line, 0}}},
        {"code",
         std::make_shared<CodeBlockRenderer>(bg, line),
         TextKey::CodeBlock,
         {{QRectF(14, 26, 212, 48), 8, bg, 0}, {QRectF(14, 26, 212, 48), 8, line, 1}}},
        {"task",
         std::make_shared<RoundedFillRenderer>(TextKey::TaskItem, bg, 4),
         TextKey::TaskItem,
         {{kRun, 4, bg, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.renderer->attributeKey(), c.key) << c.name;
        EXPECT_EQ(c.renderer->shapes(kRun), c.shapes) << c.name;
    }
}

QImage canvas(QSize size = {300, 120}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// One offscreen render per renderer: the colours land where the geometry says.
TEST(BlockRenderers, DrawOffscreen) {
    const SystemClock clock;
    const auto extensions = std::make_tuple(
        std::make_shared<BlockQuoteExtension>(), std::make_shared<CodeBlockExtension>(),
        std::make_shared<TaskListExtension>(), std::make_shared<CommentExtension>(clock));
    const QList<std::tuple<BlockBackgroundRendererList, QPoint, QPoint>> cases{
        {std::get<0>(extensions)->blockBackgroundRenderers(), {25, 50}, {100, 50}},
        {std::get<1>(extensions)->blockBackgroundRenderers(), {100, 50}, {16, 50}},
        {std::get<2>(extensions)->blockBackgroundRenderers(), {100, 50}, {100, 50}},
        {std::get<3>(extensions)->blockBackgroundRenderers(), {100, 50}, {100, 50}},
    };
    for (const auto& [renderers, inside, other] : cases) {
        ASSERT_EQ(renderers.size(), 1);
        QImage image = canvas();
        QPainter painter(&image);
        renderers.first()->draw(painter, kRun);
        painter.end();
        EXPECT_NE(image.pixelColor(inside), QColor(Qt::white))
            << renderers.first()->attributeKey().toStdString();
        EXPECT_NE(image.pixelColor(other), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(290, 110), QColor(Qt::white)) << "nothing outside the block";
    }
}

TEST(ImageCellRender, ClipsTheImageIntoItsFrame) {
    QImage picture(50, 50, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QImage image = canvas();
    QPainter painter(&image);
    ImageAttachmentCell::draw(painter, QRectF(10, 10, 100, 100), picture);
    ImageAttachmentCell::draw(painter, QRectF(150, 10, 100, 100), QImage());
    painter.end();
    EXPECT_EQ(image.pixelColor(60, 60), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white)) << "rounded corner";
    EXPECT_EQ(image.pixelColor(200, 60), QColor(Qt::white)) << "a missing image draws nothing";
}

} // namespace

#include "editor/extensions/EditorAttachmentObject.h"
#include "editor/extensions/TableExtension.h"
#include "platform/text/DocumentTextStorage.h"

#include <QBuffer>
#include <QTextDocument>

namespace {

QByteArray pngOf(QSize size, QColor fill) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QTextCharFormat imageFormat(const QByteArray& contents, QSizeF displaySize) {
    TextAttachment attachment{{}, contents, "image/png", {}, displaySize};
    return DocumentTextStorage::charFormat(
        {{TextKey::Attachment, QVariant::fromValue(attachment)}});
}

// Whether anything of the image shows in the middle of the 40 by 20 box it is drawn into.
bool drawsImage(EditorAttachmentObject& drawing, const QByteArray& contents) {
    QTextDocument document;
    QImage canvas(60, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    drawing.drawObject(&painter, QRectF(10, 10, 40, 20), &document, 0,
                       imageFormat(contents, QSizeF(40, 20)));
    painter.end();
    return canvas.pixelColor(30, 20) != QColor(Qt::white);
}

// Attachments of a loaded document are checked as inserted images are, before anything decodes.
TEST(EditorAttachmentObject, ImagesBeyondTheLimitsAreNeitherDecodedNorDrawn) {
    const int side = int(ImageValidationResult::maxPixels);
    const struct {
        QByteArray contents;
        bool drawn;
    } cases[] = {
        {pngOf({side, 4}, Qt::black), true},
        {pngOf({side + 1, 4}, Qt::black), false},
        {pngOf({4, side + 1}, Qt::black), false},
        {QByteArray("not an image"), false},
    };
    for (const auto& c : cases) {
        EditorAttachmentObject drawing;
        EXPECT_EQ(drawsImage(drawing, c.contents), c.drawn) << c.contents.size();
        QTextDocument document;
        EXPECT_EQ(drawing.intrinsicSize(&document, 0, imageFormat(c.contents, QSizeF())).isEmpty(),
                  !c.drawn);
    }
}

TEST(EditorAttachmentObject, DecodedImagesAreKeptWithinTheirAllowance) {
    EditorAttachmentObject large;
    ASSERT_TRUE(drawsImage(large, pngOf({2000, 1000}, Qt::blue)));
    EXPECT_EQ(large.cachedImageBytes(), 40 * 20 * 4) << "decoded at the size it is drawn";

    const qsizetype allowance = 8 * 1024;
    EditorAttachmentObject bounded(nullptr, allowance);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(drawsImage(bounded, pngOf({40, 20}, QColor(i * 40, 0, 0))));
        EXPECT_LE(bounded.cachedImageBytes(), allowance);
        EXPECT_GT(bounded.cachedImageBytes(), 0);
    }
}

TEST(EditorAttachmentObject, AttachmentSizes) {
    TableModel model;
    model.columns = {TableModel::Column::titled("a")};
    model.rows = {{TableModel::Cell::withText("x")}, {TableModel::Cell::withText("y")}};
    TextAttachment rule{HorizontalRuleExtension::attachmentKind, {}, {}, {}, {}};
    TextAttachment broken{TableExtension::attachmentKind, "{", {}, {}, {}};
    TextAttachment picture{{}, "png", "image/png", {}, QSizeF(50, 20)};
    const QList<std::pair<TextAttachment, QSizeF>> cases{
        {TableExtension::attachmentFor(model), {600, 104}},
        {rule, {EditorAttachmentObject::ruleWidth, EditorAttachmentObject::ruleHeight}},
        {broken, {400, 100}},
        {picture, {50, 20}},
    };
    for (const auto& [attachment, size] : cases)
        EXPECT_EQ(EditorAttachmentObject::sizeFor(attachment, 500), size)
            << attachment.kind.toStdString();
    EXPECT_EQ(EditorAttachmentObject::sizeFor(rule, 300).width(), 296) << "narrower text";
}

} // namespace
