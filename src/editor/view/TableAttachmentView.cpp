#include "editor/view/TableAttachmentView.h"

#include <QMouseEvent>
#include <QPainter>

namespace penwick {

TableAttachmentView::TableAttachmentView(TableModel model, CellWriter onCellEdited, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_geometry(TableGridGeometry::of(m_model)),
      m_write(std::move(onCellEdited)) {
    // The frame is set once, as the attachment is laid out around it.
    setFixedSize(m_geometry.size.toSize());
}

std::unique_ptr<QWidget> TableAttachmentView::create(const TextAttachment& attachment,
                                                     CellWriter onCellEdited, QWidget* parent) {
    if (auto model = TableModel::decode(attachment.contents))
        return std::make_unique<TableAttachmentView>(*model, std::move(onCellEdited), parent);
    return std::make_unique<EmptyTablePlaceholder>(parent);
}

void TableAttachmentView::setCellText(const QString& text, int row, int column) {
    if (!m_model.setCellText(row, column, text))
        return;
    if (m_write)
        m_write(row, column, text);
    update();
}

void TableAttachmentView::beginEditing(int row, int column) {
    if (row < 0 || row >= m_geometry.bodyCells.size() || column < 0 ||
        column >= m_geometry.bodyCells.at(row).size())
        return;
    endEditing();
    m_editing = std::pair<int, int>(row, column);
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setFont(TableGridPainter::cellFont());
    field->setText(cellText(row, column));
    field->setGeometry(m_geometry.bodyCells.at(row).at(column).adjusted(8, 5, -8, -5).toRect());
    connect(field, &QLineEdit::textEdited, this,
            [this, row, column](const QString& text) { setCellText(text, row, column); });
    connect(field, &QLineEdit::returnPressed, this, &TableAttachmentView::endEditing);
    field->show();
    m_editor = field;
    update();
}

void TableAttachmentView::endEditing() {
    if (m_editor)
        m_editor->deleteLater();
    m_editor = nullptr;
    m_editing.reset();
    update();
}

void TableAttachmentView::mousePressEvent(QMouseEvent* event) {
    if (const auto cell = m_geometry.cellAt(event->position()))
        beginEditing(cell->first, cell->second);
    QWidget::mousePressEvent(event);
}

void TableAttachmentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TableGridPainter::paintGrid(painter, m_model, m_editing);
}

EmptyTablePlaceholder::EmptyTablePlaceholder(QWidget* parent) : QWidget(parent) {
    setFixedSize(TableGridPainter::placeholderSize.toSize());
}

void EmptyTablePlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TableGridPainter::paintPlaceholder(painter);
}

} // namespace penwick
