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
//
// An image is drawn only when its encoded bytes and the pixel size in its header are within the
// limits images are inserted under; it is decoded at the size it is drawn, and the decoded
// images are kept up to a number of bytes.
class EditorAttachmentObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr double ruleHeight = 17;
    static constexpr qsizetype defaultImageCacheBytes = 64 * 1024 * 1024;

    explicit EditorAttachmentObject(QObject* parent = nullptr,
                                    qsizetype imageCacheBytes = defaultImageCacheBytes);
    // Registers a handler on `document`'s layout for the storage's attachment objects.
    static void install(QTextDocument* document);

    static QSizeF sizeFor(const TextAttachment& attachment, double textWidth);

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
    // The same for the stretches that touch `paragraphs`, each still planned whole.
    static QList<std::pair<std::shared_ptr<BlockBackgroundRenderer>, QRectF>>
    plan(QTextDocument* document, EditorContext& context, TextRange paragraphs);
    // The paragraphs whose layout meets `area` (document coordinates).
    static TextRange paragraphsIn(QTextDocument* document, const QRectF& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QTextEdit> m_edit;
    QPointer<EditorContext> m_context;
};

} // namespace penwick

namespace penwick {

class TableAttachmentView;

// Lets a table drawn in a QTextEdit be edited in place: a click on a body cell lays the grid
// widget over the table with that cell's field open; every keystroke is written into the
// document as an edit (TableExtension::writeCell), and Return or a click elsewhere closes it.
class TableEditingHost final : public QObject {
    Q_OBJECT
public:
    TableEditingHost(QTextEdit* edit, EditorContext* context);

    // The table attachment under a viewport point, its document position and its rectangle in
    // viewport coordinates.
    struct Hit {
        qsizetype position = 0;
        QRectF rect;
    };
    std::optional<Hit> tableAt(const QPoint& viewportPoint) const;
    // Opens the grid over the table at `hit`, editing the cell under `viewportPoint`.
    bool beginEditing(const Hit& hit, const QPoint& viewportPoint);
    TableAttachmentView* activeGrid() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void close();

    QPointer<QTextEdit> m_edit;
    QPointer<EditorContext> m_context;
    QPointer<QWidget> m_grid;
};

} // namespace penwick
