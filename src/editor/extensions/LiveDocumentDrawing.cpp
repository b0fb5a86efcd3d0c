#include "editor/extensions/LiveDocumentDrawing.h"

#include "editor/extensions/BlockExtensions.h"
#include "editor/extensions/ImageExtension.h"
#include "editor/extensions/TableAttachmentView.h"
#include "editor/extensions/TableExtension.h"
#include "palette/ThemeColors.h"
#include "platform/text/DocumentTextStorage.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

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

double usableWidth(QTextDocument* document) {
    const double width = document->textWidth() - 2 * document->documentMargin();
    return width > 0 ? width : 400;
}

} // namespace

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
        return {std::max(textWidth - 4, 1.0), ruleHeight};
    if (attachment.kind == TableExtension::attachmentKind) {
        if (const auto model = TableModel::decode(attachment.contents))
            return TableGridGeometry::of(*model).size;
        return {400, 100};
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
        const double y = rect.center().y();
        painter->fillRect(QRectF(rect.left(), y - 0.5, rect.width(), 1), colorFromHex(u"D1D1D6"));
    } else if (attachment->kind == TableExtension::attachmentKind) {
        painter->save();
        painter->translate(rect.topLeft());
        if (const auto model = TableModel::decode(attachment->contents))
            TableAttachmentView::paintGrid(*painter, *model);
        else
            TableAttachmentView::paintPlaceholder(*painter);
        painter->restore();
    } else if (attachment->isImage()) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize pixels = (rect.size() * ratio).toSize();
        ImageAttachmentCell::draw(*painter, rect, imageOf(*attachment, pixels));
    }
}

BlockBackgroundPainter::BlockBackgroundPainter(QTextEdit* edit, EditorContext* context)
    : QObject(edit), m_edit(edit), m_context(context) {
    if (edit)
        edit->viewport()->installEventFilter(this);
}

QList<QRectF> BlockBackgroundPainter::rectsFor(QTextDocument* document, TextRange range,
                                               bool wholeBlocks) {
    QList<QRectF> rects;
    auto* layout = document->documentLayout();
    const double margin = document->documentMargin();
    for (QTextBlock block = document->findBlock(int(range.location));
         block.isValid() && block.position() < range.end(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        if (wholeBlocks) {
            const QRectF full(margin, blockRect.top(), usableWidth(document), blockRect.height());
            if (!rects.isEmpty() && qFuzzyCompare(rects.last().bottom(), full.top()))
                rects.last() = rects.last().united(full);
            else
                rects.append(full);
            continue;
        }
        const QTextLayout* text = block.layout();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            const qsizetype lineStart = block.position() + line.textStart();
            const TextRange part = range.intersected({lineStart, qsizetype(line.textLength())});
            if (part.isEmpty())
                continue;
            const double left = line.cursorToX(int(part.location - block.position()));
            const double right = line.cursorToX(int(part.end() - block.position()));
            rects.append(QRectF(left, line.y(), right - left, line.height())
                             .translated(blockRect.topLeft()));
        }
    }
    return rects;
}

TextRange BlockBackgroundPainter::paragraphsIn(QTextDocument* document, const QRectF& area) {
    auto* layout = document->documentLayout();
    // Blocks lie top to bottom: search for the last one that starts at or above the area (the
    // layout's own hit test walks every block before the point).
    int low = 0;
    int high = document->blockCount() - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (layout->blockBoundingRect(document->findBlockByNumber(middle)).top() <= area.top())
            low = middle;
        else
            high = middle - 1;
    }
    const QTextBlock first = document->findBlockByNumber(low);
    QTextBlock last = first;
    for (QTextBlock next = last.next();
         next.isValid() && layout->blockBoundingRect(next).top() <= area.bottom();
         next = next.next())
        last = next;
    return {first.position(), last.position() + last.length() - first.position()};
}

QList<std::pair<std::shared_ptr<BlockBackgroundRenderer>, QRectF>>
BlockBackgroundPainter::plan(QTextDocument* document, EditorContext& context) {
    auto* storage = context.textStorage();
    return plan(document, context, {0, storage ? storage->length() : 0});
}

QList<std::pair<std::shared_ptr<BlockBackgroundRenderer>, QRectF>>
BlockBackgroundPainter::plan(QTextDocument* document, EditorContext& context,
                             TextRange paragraphs) {
    QList<std::pair<std::shared_ptr<BlockBackgroundRenderer>, QRectF>> planned;
    auto* storage = context.textStorage();
    if (!storage || !document)
        return planned;
    for (const auto& renderer : context.blockBackgroundRenderers()) {
        const QString key = renderer->attributeKey();
        const bool wholeBlocks = key == TextKey::BlockQuote || key == TextKey::CodeBlock;
        storage->enumerateAttribute(key, paragraphs, [&](const QVariant& value, TextRange range) {
            if (value.isValid()) {
                // The whole stretch, also where it runs out of `paragraphs`, so that a block
                // begun above the viewport keeps its shape.
                storage->attribute(key, range.location, &range);
                for (const QRectF& rect : rectsFor(document, range, wholeBlocks))
                    planned.append({renderer, rect});
            }
            return true;
        });
    }
    return planned;
}

bool BlockBackgroundPainter::eventFilter(QObject* watched, QEvent* event) {
    // Painted before the text view draws its text, over the viewport's own background.
    if (event->type() == QEvent::Paint && m_edit && m_context && watched == m_edit->viewport()) {
        const QPoint scroll(m_edit->horizontalScrollBar()->value(),
                            m_edit->verticalScrollBar()->value());
        QPainter painter(m_edit->viewport());
        painter.translate(-scroll);
        // Only the paragraphs this paint shows: a long document costs what is on screen.
        const QRectF area(static_cast<QPaintEvent*>(event)->rect().translated(scroll));
        const TextRange paragraphs = paragraphsIn(m_edit->document(), area);
        for (const auto& [renderer, rect] : plan(m_edit->document(), *m_context, paragraphs))
            renderer->draw(painter, rect);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace penwick

namespace penwick {

TableEditingHost::TableEditingHost(QTextEdit* edit, EditorContext* context)
    : QObject(edit), m_edit(edit), m_context(context) {
    if (edit)
        edit->viewport()->installEventFilter(this);
}

std::optional<TableEditingHost::Hit> TableEditingHost::tableAt(const QPoint& viewportPoint) const {
    if (!m_edit || !m_context || !m_context->textStorage())
        return std::nullopt;
    QTextDocument* document = m_edit->document();
    const QPointF point = QPointF(viewportPoint) + QPointF(m_edit->horizontalScrollBar()->value(),
                                                           m_edit->verticalScrollBar()->value());
    const int hit = document->documentLayout()->hitTest(point, Qt::FuzzyHit);
    for (const int position : {hit, hit - 1}) {
        if (position < 0 || !TableExtension::tableAt(*m_context->textStorage(), position))
            continue;
        const QTextBlock block = document->findBlock(position);
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        if (!line.isValid())
            continue;
        const auto attachment =
            TextAttr::attachment(m_context->textStorage()->attributesAt(position));
        const QSizeF size = EditorAttachmentObject::sizeFor(*attachment, usableWidth(document));
        const QPointF topLeft = document->documentLayout()->blockBoundingRect(block).topLeft() +
                                QPointF(line.cursorToX(position - block.position()),
                                        line.y() + line.ascent() - size.height());
        const QRectF rect(topLeft, size);
        if (rect.contains(point)) {
            return Hit{position, rect.translated(-m_edit->horizontalScrollBar()->value(),
                                                 -m_edit->verticalScrollBar()->value())};
        }
    }
    return std::nullopt;
}

bool TableEditingHost::beginEditing(const Hit& hit, const QPoint& viewportPoint) {
    if (!m_edit || !m_context)
        return false;
    const auto model = TableExtension::tableAt(*m_context->textStorage(), hit.position);
    if (!model)
        return false;
    const auto cell =
        TableGridGeometry::of(*model).cellAt(QPointF(viewportPoint) - hit.rect.topLeft());
    if (!cell)
        return false;
    close();
    QPointer<EditorContext> context = m_context;
    const qsizetype position = hit.position;
    auto* grid = new TableAttachmentView(
        *model,
        [context, position](int row, int column, const QString& text) {
            if (context)
                TableExtension::writeCell(*context, position, row, column, text);
        },
        m_edit->viewport());
    grid->move(hit.rect.topLeft().toPoint());
    grid->show();
    grid->beginEditing(cell->first, cell->second);
    if (auto* field = grid->editor()) {
        field->setFocus();
        connect(field, &QLineEdit::returnPressed, this, &TableEditingHost::close);
    }
    m_grid = grid;
    return true;
}

TableAttachmentView* TableEditingHost::activeGrid() const {
    return qobject_cast<TableAttachmentView*>(m_grid.data());
}

void TableEditingHost::close() {
    if (m_grid)
        m_grid->deleteLater();
    m_grid = nullptr;
}

bool TableEditingHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && m_edit && watched == m_edit->viewport()) {
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (const auto hit = tableAt(point); hit && beginEditing(*hit, point))
            return true;
        close();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace penwick
