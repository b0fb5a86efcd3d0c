#include "platform/text/TextAttachmentObject.h"

#include "platform/text/DocumentTextStorage.h"
#include "platform/text/ImageLimits.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace penwick {

namespace {
std::optional<TextAttachment> attachmentOf(const QTextFormat& format) {
    return TextAttr::attachment(DocumentTextStorage::attributes(format.toCharFormat()));
}

// The natural size of an image that may be decoded; a refused one takes no room of its own.
QSize naturalSize(const TextAttachment& attachment) {
    return attachment.isImage() && ImageLimits().allow(attachment.contents)
               ? ImageLimits::encodedSize(attachment.contents)
               : QSize();
}
} // namespace

TextAttachmentObject::TextAttachmentObject(QObject* parent, qsizetype cacheBytes)
    : QObject(parent), m_images(cacheBytes) {}

QSizeF TextAttachmentObject::displaySize(const TextAttachment& attachment, const QSize& pixelSize) {
    if (attachment.displaySize.isValid() && !attachment.displaySize.isEmpty()) {
        return attachment.displaySize;
    }
    return pixelSize.isValid() ? QSizeF(pixelSize) : QSizeF();
}

QImage TextAttachmentObject::imageOf(const TextAttachment& attachment, QSize drawnPixels) {
    if (!attachment.isImage() || drawnPixels.isEmpty()) {
        return {};
    }
    QByteArray key = QCryptographicHash::hash(attachment.contents, QCryptographicHash::Sha1);
    key += QByteArray::number(drawnPixels.width()) + 'x' + QByteArray::number(drawnPixels.height());
    if (const QImage* cached = m_images.object(key)) {
        return *cached;
    }
    QImage image;
    if (ImageLimits().allow(attachment.contents)) {
        QBuffer buffer;
        buffer.setData(attachment.contents);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize natural = reader.size();
        // Pixels beyond those drawn cost memory and show nothing.
        if (natural.width() > drawnPixels.width() || natural.height() > drawnPixels.height()) {
            reader.setScaledSize(natural.scaled(drawnPixels, Qt::KeepAspectRatio));
        }
        image = reader.read();
    }
    // A refusal is remembered too, so its header is not read again on every paint.
    m_images.insert(key, new QImage(image), std::max<qsizetype>(image.sizeInBytes(), 1));
    return image;
}

QSizeF TextAttachmentObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
    const auto attachment = attachmentOf(format);
    return attachment ? displaySize(*attachment, naturalSize(*attachment)) : QSizeF();
}

void TextAttachmentObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                      const QTextFormat& format) {
    const auto attachment = attachmentOf(format);
    if (!attachment || !attachment->isImage()) {
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize drawn(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
    const QImage image = imageOf(*attachment, drawn);
    if (!image.isNull()) {
        painter->drawImage(rect, image);
    }
}

} // namespace penwick
