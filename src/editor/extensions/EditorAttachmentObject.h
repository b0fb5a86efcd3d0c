#pragma once

#include "platform/text/TextAttributes.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

namespace penwick {

// Lays out and draws the editor's attachments in a live QTextDocument: horizontal rules in a
// cell of their own, table grids, images scaled into their box. Other kinds keep their display
// size and draw nothing.
//
// An image is drawn only when its encoded bytes and the pixel size in its header are within the
// limits images are inserted under; it is decoded at the size it is drawn, and the decoded
// images are kept up to a number of bytes.
class EditorAttachmentObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // A rule's cell; narrower only where the text is.
    static constexpr double ruleWidth = 400;
    static constexpr double ruleHeight = 20;
    static constexpr qsizetype defaultImageCacheBytes = 64 * 1024 * 1024;

    explicit EditorAttachmentObject(QObject* parent = nullptr,
                                    qsizetype imageCacheBytes = defaultImageCacheBytes);
    // Registers a handler on `document`'s layout for the storage's attachment objects.
    static void install(QTextDocument* document);

    static QSizeF sizeFor(const TextAttachment& attachment, double textWidth);
    // The width attachments lay out in: the document's text width inside its margins.
    static double usableWidth(QTextDocument* document);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument,
                         const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                    int positionInDocument, const QTextFormat& format) override;

    // Bytes of decoded images kept now.
    qsizetype cachedImageBytes() const { return m_images.totalCost(); }

private:
    // The image decoded at `pixels` (never above its own size); null when refused.
    QImage imageOf(const TextAttachment& attachment, const QSize& pixels);
    QCache<QByteArray, QImage> m_images;
};

} // namespace penwick
