#pragma once

#include "editor/extensions/TableModel.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <utility>

class QPainter;

namespace penwick {

// Where the parts of a table grid lie, in the grid's own coordinates.
struct TableGridGeometry {
    static constexpr double width = 600;
    static constexpr double headerHeight = 43;
    static constexpr double headerRule = 1;
    static constexpr double rowHeight = 30;
    static constexpr double hairline = 0.5;

    QSizeF size;
    QList<QRectF> headerCells;
    QList<QList<QRectF>> bodyCells;
    QList<QRectF> rules; // header divider, column and row separators

    static TableGridGeometry of(const TableModel& model);
    // The body cell under `point`, as (row, column).
    std::optional<std::pair<int, int>> cellAt(const QPointF& point) const;
};

// The one drawing of a table attachment, shared by the live document and the grid that edits a
// table in place.
struct TableGridPainter {
    // Draws a grid at the painter's origin; the cell being edited is left to its field.
    static void paintGrid(QPainter& painter, const TableModel& model,
                          const std::optional<std::pair<int, int>>& editing = std::nullopt);
    // The "Empty table" placeholder, at the painter's origin, for an attachment that holds no
    // readable table.
    static void paintPlaceholder(QPainter& painter);
    static constexpr QSizeF placeholderSize{400, 100};
    // The type of body cells, also of the field that edits one.
    static QFont cellFont();
};

} // namespace penwick
