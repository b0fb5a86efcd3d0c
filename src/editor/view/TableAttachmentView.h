#pragma once

#include "editor/extensions/TableGridPainter.h"
#include "editor/extensions/TableModel.h"
#include "platform/text/TextAttributes.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

// The grid of one table attachment: header titles and body cells, a click on a body cell edits
// it in place. Every change is handed to `onCellEdited`, which writes it into the document
// (TableExtension::writeCell), so cell edits are undoable and saved like any other edit.
class TableAttachmentView final : public QWidget {
    Q_OBJECT
public:
    using CellWriter = std::function<void(int row, int column, const QString& text)>;

    TableAttachmentView(TableModel model, CellWriter onCellEdited, QWidget* parent = nullptr);

    // The grid for a table attachment, or the "Empty table" placeholder when it holds no table.
    static std::unique_ptr<QWidget> create(const TextAttachment& attachment,
                                           CellWriter onCellEdited, QWidget* parent = nullptr);

    const TableModel& model() const { return m_model; }
    QString cellText(int row, int column) const { return m_model.cellText(row, column); }
    void setCellText(const QString& text, int row, int column);
    std::optional<std::pair<int, int>> editingCell() const { return m_editing; }
    void beginEditing(int row, int column);
    void endEditing();
    QLineEdit* editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TableModel m_model;
    TableGridGeometry m_geometry;
    CellWriter m_write;
    std::optional<std::pair<int, int>> m_editing;
    QPointer<QLineEdit> m_editor;
};

// Shown where an attachment holds no readable table.
class EmptyTablePlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyTablePlaceholder(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace penwick
