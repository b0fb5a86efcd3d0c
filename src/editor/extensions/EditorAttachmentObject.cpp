#include "editor/extensions/EditorAttachmentObject.h"

#include "editor/extensions/BlockExtensions.h"
#include "editor/extensions/ImageExtension.h"
#include "editor/extensions/TableExtension.h"
#include "editor/extensions/TableGridPainter.h"
#include "palette/ThemeColors.h"
#include "platform/text/DocumentTextStorage.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>

namespace penwick {

namespace {

std::optional<TextAttachment> attachmentOf(const QTextFormat& format) {
    return TextAttr::attachment(DocumentTextStorage::attributes(format.toCharFormat()));
}

// The pixel size an image's header claims, when its bytes and that size are within the limits
// images enter the document under; read without decoding the pixels.
std::optional<QSize> acceptedImageSize(const QByteArray& contents) {
    if (contents.isEmpty() || contents.size() > ImageValidationResult::maxFileBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(contents);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > ImageValidationResult::maxPixels ||
        size.height() > ImageValidationResult::maxPixels)
        return std::nullopt;
    return size;
}

} // namespace

double EditorAttachmentObject::usableWidth(QTextDocument* document) {
    const double width = document->textWidth() - 2 * document->documentMargin();
    return width > 0 ? width : 400;
}

EditorAttachmentObject::EditorAttachmentObject(QObject* parent, qsizetype imageCacheBytes)
    : QObject(parent), m_images(imageCacheBytes) {}

void EditorAttachmentObject::install(QTextDocument* document) {
    if (!document)
        return;
    document->documentLayout()->registerHandler(DocumentTextStorage::AttachmentObjectType,
                                                new EditorAttachmentObject(document));
}

QSizeF EditorAttachmentObject::sizeFor(const TextAttachment& attachment, double textWidth) {
    if (attachment.kind == HorizontalRuleExtension::attachmentKind)
        return {std::clamp(textWidth - 4, 1.0, ruleWidth), ruleHeight};
    if (attachment.kind == TableExtension::attachmentKind) {
        if (const auto model = TableModel::decode(attachment.contents))
            return TableGridGeometry::of(*model).size;
        return TableGridPainter::placeholderSize;
    }
    return attachment.displaySize.isValid() ? attachment.displaySize : QSizeF();
}

QImage EditorAttachmentObject::imageOf(const TextAttachment& attachment, const QSize& pixels) {
    // Loaded documents and pasted packages bring attachments that no insertion checked.
    const auto size = acceptedImageSize(attachment.contents);
    if (!size)
        return {};
    const QSize target = pixels.isEmpty() ? *size : pixels.boundedTo(*size);
    const QByteArray key = QCryptographicHash::hash(attachment.contents, QCryptographicHash::Sha1) +
                           QByteArray::number(target.width()) + 'x' +
                           QByteArray::number(target.height());
    if (const QImage* cached = m_images.object(key))
        return *cached;
    QBuffer buffer;
    buffer.setData(attachment.contents);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (target != *size)
        reader.setScaledSize(target);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // One image above the whole allowance is drawn and not kept.
    m_images.insert(key, new QImage(image), std::max<qsizetype>(image.sizeInBytes(), 1));
    return image;
}

QSizeF EditorAttachmentObject::intrinsicSize(QTextDocument* document, int,
                                             const QTextFormat& format) {
    const auto attachment = attachmentOf(format);
    if (!attachment)
        return {};
    QSizeF size = sizeFor(*attachment, usableWidth(document));
    if (size.isEmpty() && attachment->isImage()) {
        if (const auto pixels = acceptedImageSize(attachment->contents))
            size = ImageAttachmentCell::displaySize(QSizeF(*pixels));
    }
    return size;
}

void EditorAttachmentObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                        const QTextFormat& format) {
    const auto attachment = attachmentOf(format);
    if (!attachment)
        return;
    if (attachment->kind == HorizontalRuleExtension::attachmentKind) {
        // A 1-point line, 16 points clear of either end of its cell.
        const QRectF line(rect.left() + 16, std::round(rect.center().y() - 0.5),
                          std::max(rect.width() - 32, 1.0), 1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colorFromHex(u"D2D2D7"));
        painter->drawRoundedRect(line, 0.5, 0.5);
        painter->restore();
    } else if (attachment->kind == TableExtension::attachmentKind) {
        painter->save();
        painter->translate(rect.topLeft());
        if (const auto model = TableModel::decode(attachment->contents))
            TableGridPainter::paintGrid(*painter, *model);
        else
            TableGridPainter::paintPlaceholder(*painter);
        painter->restore();
    } else if (attachment->isImage()) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize pixels = (rect.size() * ratio).toSize();
        ImageAttachmentCell::draw(*painter, rect, imageOf(*attachment, pixels));
    }
}

} // namespace penwick
