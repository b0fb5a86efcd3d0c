#include "platform/text/TextAttachmentObject.h"
#include "platform/text/DocumentTextStorage.h"
#include "platform/text/ImageLimits.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

QByteArray png(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

QTextFormat formatOf(const TextAttachment& attachment) {
    return DocumentTextStorage::charFormat(
        {{TextKey::Attachment, QVariant::fromValue(attachment)}});
}

// Draws the attachment into a `size` canvas and gives back the pixel at its centre.
QColor draw(TextAttachmentObject& object, const TextAttachment& attachment, QSize size) {
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QTextDocument document;
    object.drawObject(&painter, QRectF(QPointF(0, 0), QSizeF(size)), &document, 0,
                      formatOf(attachment));
    painter.end();
    return canvas.pixelColor(size.width() / 2, size.height() / 2);
}

TextAttachment image(const QByteArray& bytes) {
    return TextAttachment{{}, bytes, QStringLiteral("image/png"), {}, {}};
}

} // namespace

TEST(TextAttachmentObject, DecodesImagesAtTheSizeTheyAreDrawnWithinABoundedCache) {
    constexpr qsizetype cacheBytes = 64 * 64 * 4 * 3; // three 64 × 64 images
    TextAttachmentObject object(nullptr, cacheBytes);
    EXPECT_EQ(draw(object, image(png(2000, 1000, Qt::red)), {64, 32}), QColor(Qt::red));
    EXPECT_LE(object.cachedBytes(), 64 * 32 * 4) << "decoded at the size drawn, not 2000 × 1000";

    for (int i = 0; i < 10; ++i) {
        const QColor color(10 * i, 100, 200);
        EXPECT_EQ(draw(object, image(png(64, 64, color)), {64, 64}), color);
        EXPECT_LE(object.cachedBytes(), cacheBytes);
    }
}

TEST(TextAttachmentObject, NeverDecodesImagesBeyondTheLimits) {
    TextAttachmentObject object;
    const TextAttachment wide = image(png(ImageLimits::DefaultMaxPixels + 1, 1, Qt::red));
    QTextDocument document;
    EXPECT_EQ(object.intrinsicSize(&document, 0, formatOf(wide)), QSizeF());
    EXPECT_EQ(draw(object, wide, {64, 1}), QColor(Qt::white));
    EXPECT_LE(object.cachedBytes(), 1);

    TextAttachment placeholder = refusedImage(image(png(4, 4, Qt::red)));
    placeholder.displaySize = QSizeF(40, 40);
    EXPECT_EQ(object.intrinsicSize(&document, 0, formatOf(placeholder)), QSizeF(40, 40));
    EXPECT_EQ(draw(object, placeholder, {40, 40}), QColor(Qt::white));
}

TEST(ImageLimits, JudgeImagesByTheirBytesAndHeaderAlone) {
    const QByteArray small = png(4, 3, Qt::red);
    struct Case {
        const char* name;
        QByteArray data;
        ImageLimits limits;
        bool allowed;
    };
    const Case cases[] = {
        {"within the limits", small, {}, true},
        {"at the byte cap", small, {small.size(), 8192}, true},
        {"beyond the byte cap", small, {small.size() - 1, 8192}, false},
        {"beyond the pixel cap", small, {ImageLimits::DefaultMaxBytes, 3}, false},
        {"at the pixel cap", small, {ImageLimits::DefaultMaxBytes, 4}, true},
        {"no readable header", small.left(20), {}, false},
        {"no bytes", QByteArray(), {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.limits.allow(c.data), c.allowed) << c.name;
    }
}
