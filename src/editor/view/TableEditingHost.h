#pragma once

#include "editor/core/EditorContext.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QTextEdit;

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
