#pragma once

#include "platform/text/TextAttributes.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

namespace penwick {

// Lays out and draws the attachments of a live QTextDocument: images at their display size
// (else their natural size), other kinds as an empty box of their display size. A view that
// draws some kinds itself registers its own handler for DocumentTextStorage's object type.
//
// An image is decoded only after its header showed it within ImageLimits, and only at the size
// it is drawn at; decoded images are cached up to `cacheBytes` in all.
class TextAttachmentObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr qsizetype DefaultCacheBytes = 64 * 1024 * 1024;

    explicit TextAttachmentObject(QObject* parent = nullptr,
                                  qsizetype cacheBytes = DefaultCacheBytes);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument,
                         const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                    int positionInDocument, const QTextFormat& format) override;

    static QSizeF displaySize(const TextAttachment& attachment, const QSize& pixelSize);
    // What the cache holds now, in bytes of decoded pixels.
    qsizetype cachedBytes() const { return m_images.totalCost(); }

private:
    // Null when the attachment is no image, breaks the limits or does not decode.
    QImage imageOf(const TextAttachment& attachment, QSize drawnPixels);

    QCache<QByteArray, QImage> m_images; // by a digest of the bytes and the drawn size
};

} // namespace penwick
