#include "editor/view/TableEditingHost.h"

#include "editor/extensions/EditorAttachmentObject.h"
#include "editor/extensions/TableExtension.h"
#include "editor/view/TableAttachmentView.h"
#include "platform/text/TextStorage.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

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
        const QSizeF size = EditorAttachmentObject::sizeFor(
            *attachment, EditorAttachmentObject::usableWidth(document));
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
