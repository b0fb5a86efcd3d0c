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
class TextAttachmentObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit TextAttachmentObject(QObject* parent = nullptr);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument,
                         const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                    int positionInDocument, const QTextFormat& format) override;

    static QSizeF displaySize(const TextAttachment& attachment, const QImage& image);

private:
    QImage imageOf(const TextAttachment& attachment);

    QCache<QByteArray, QImage> m_images; // keyed by a digest of the bytes
};

} // namespace penwick
