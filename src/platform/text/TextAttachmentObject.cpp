#include "platform/text/TextAttachmentObject.h"

#include "platform/text/DocumentTextStorage.h"

#include <QCryptographicHash>
#include <QPainter>

namespace penwick {

namespace {
std::optional<TextAttachment> attachmentOf(const QTextFormat& format) {
    return TextAttr::attachment(DocumentTextStorage::attributes(format.toCharFormat()));
}
} // namespace

TextAttachmentObject::TextAttachmentObject(QObject* parent) : QObject(parent), m_images(32) {}

QSizeF TextAttachmentObject::displaySize(const TextAttachment& attachment, const QImage& image) {
    if (attachment.displaySize.isValid() && !attachment.displaySize.isEmpty()) {
        return attachment.displaySize;
    }
    return image.isNull() ? QSizeF() : QSizeF(image.size());
}

QImage TextAttachmentObject::imageOf(const TextAttachment& attachment) {
    if (!attachment.isImage()) {
        return {};
    }
    const QByteArray key = QCryptographicHash::hash(attachment.contents, QCryptographicHash::Sha1);
    if (const QImage* cached = m_images.object(key)) {
        return *cached;
    }
    QImage image = QImage::fromData(attachment.contents);
    m_images.insert(key, new QImage(image));
    return image;
}

QSizeF TextAttachmentObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
    const auto attachment = attachmentOf(format);
    return attachment ? displaySize(*attachment, imageOf(*attachment)) : QSizeF();
}

void TextAttachmentObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*,
                                      int, const QTextFormat& format) {
    const auto attachment = attachmentOf(format);
    if (!attachment) {
        return;
    }
    const QImage image = imageOf(*attachment);
    if (!image.isNull()) {
        painter->drawImage(rect, image);
    }
}

} // namespace penwick
