#pragma once

#include "editor/core/EditorContext.h"
#include "platform/text/TextAttributes.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTextObjectInterface>

class QTextDocument;
class QTextEdit;

namespace penwick {

// Lays out and draws the editor's attachments in a live QTextDocument: horizontal rules across
// the text width, table grids, images scaled into their box. Other kinds keep their display
// size and draw nothing.
class EditorAttachmentObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr double ruleHeight = 17;

    explicit EditorAttachmentObject(QObject* parent = nullptr);
    // Registers a handler on `document`'s layout for the storage's attachment objects.
    static void install(QTextDocument* document);

    static QSizeF sizeFor(const TextAttachment& attachment, double textWidth);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument,
                         const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document,
                    int positionInDocument, const QTextFormat& format) override;

private:
    QImage imageOf(const TextAttachment& attachment);
    QCache<QByteArray, QImage> m_images;
};

// Paints the context's block background renderers behind the text of a QTextEdit, each over
// the stretches of text that carry its attribute.
class BlockBackgroundPainter final : public QObject {
    Q_OBJECT
public:
    BlockBackgroundPainter(QTextEdit* edit, EditorContext* context);

    // The rectangles of `range` in document coordinates: whole blocks (full text width) for
    // block kinds, line by line for inline ones.
    static QList<QRectF> rectsFor(QTextDocument* document, TextRange range, bool wholeBlocks);
    // Every renderer's rectangles for the context's current text, in document coordinates.
    static QList<std::pair<std::shared_ptr<BlockBackgroundRenderer>, QRectF>>
    plan(QTextDocument* document, EditorContext& context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QTextEdit> m_edit;
    QPointer<EditorContext> m_context;
};

} // namespace penwick
