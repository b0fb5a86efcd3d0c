#include "editor/extensions/TableGridPainter.h"

#include "palette/ThemeColors.h"

#include <QObject>
#include <QPainter>
#include <QPainterPath>

namespace penwick {

namespace {

QColor ruleColor() {
    return colorFromHex(u"E5E5EA");
}

// Cells of one strip share its width equally, with a hairline between neighbours.
QList<QRectF> strip(qsizetype count, double top, double height) {
    QList<QRectF> cells;
    if (count <= 0)
        return cells;
    const double gaps = TableGridGeometry::hairline * double(count - 1);
    const double cellWidth = (TableGridGeometry::width - gaps) / double(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double x = double(i) * (cellWidth + TableGridGeometry::hairline);
        cells.append(QRectF(x, top, cellWidth, height));
    }
    return cells;
}

void addSeparators(QList<QRectF>& rules, const QList<QRectF>& cells) {
    for (qsizetype i = 0; i + 1 < cells.size(); ++i) {
        const QRectF& cell = cells.at(i);
        rules.append(QRectF(cell.right(), cell.top(), TableGridGeometry::hairline, cell.height()));
    }
}

QFont systemFont(double points, int weight) {
    QFont font;
    font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

TableGridGeometry TableGridGeometry::of(const TableModel& model) {
    TableGridGeometry grid;
    grid.size = QSizeF(width, rowHeight * double(model.rows.size()) + headerHeight + headerRule);
    grid.headerCells = strip(model.columns.size(), 0, headerHeight);
    addSeparators(grid.rules, grid.headerCells);
    grid.rules.append(QRectF(0, headerHeight, width, headerRule));
    double top = headerHeight + headerRule;
    for (qsizetype r = 0; r < model.rows.size(); ++r) {
        const bool last = r + 1 == model.rows.size();
        const double cellHeight = last ? rowHeight : rowHeight - hairline;
        const QList<QRectF> cells = strip(model.rows.at(r).size(), top, cellHeight);
        grid.bodyCells.append(cells);
        addSeparators(grid.rules, cells);
        if (!last)
            grid.rules.append(QRectF(0, top + cellHeight, width, hairline));
        top += rowHeight;
    }
    return grid;
}

std::optional<std::pair<int, int>> TableGridGeometry::cellAt(const QPointF& point) const {
    for (qsizetype r = 0; r < bodyCells.size(); ++r) {
        for (qsizetype c = 0; c < bodyCells.at(r).size(); ++c) {
            if (bodyCells.at(r).at(c).contains(point))
                return std::pair<int, int>(int(r), int(c));
        }
    }
    return std::nullopt;
}

QFont TableGridPainter::cellFont() {
    return systemFont(12, QFont::Normal);
}

void TableGridPainter::paintGrid(QPainter& painter, const TableModel& model,
                                 const std::optional<std::pair<int, int>>& editing) {
    const TableGridGeometry geometry = TableGridGeometry::of(model);
    const QRectF bounds(QPointF(0, 0), geometry.size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(bounds, 6, 6);
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.fillRect(bounds, Qt::white);
    painter.fillRect(QRectF(0, 0, TableGridGeometry::width, TableGridGeometry::headerHeight),
                     colorFromHex(u"F5F5F7"));
    for (const QRectF& rule : geometry.rules)
        painter.fillRect(rule, ruleColor());
    painter.setPen(colorFromHex(u"6E6E73"));
    painter.setFont(systemFont(11, QFont::DemiBold));
    for (qsizetype c = 0; c < geometry.headerCells.size(); ++c) {
        painter.drawText(geometry.headerCells.at(c).adjusted(8, 6, -8, -6),
                         Qt::AlignLeft | Qt::AlignVCenter, model.columns.at(c).title);
    }
    painter.setPen(colorFromHex(u"1D1D1F"));
    painter.setFont(cellFont());
    for (qsizetype r = 0; r < geometry.bodyCells.size(); ++r) {
        for (qsizetype c = 0; c < geometry.bodyCells.at(r).size(); ++c) {
            if (editing == std::pair<int, int>(int(r), int(c)))
                continue;
            painter.drawText(geometry.bodyCells.at(r).at(c).adjusted(8, 5, -8, -5),
                             Qt::AlignLeft | Qt::AlignVCenter, model.cellText(int(r), int(c)));
        }
    }
    painter.strokePath(outline, QPen(ruleColor(), 1));
    painter.restore();
}

void TableGridPainter::paintPlaceholder(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 20, placeholderSize.width(), 60);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, colorFromHex(u"F5F5F7"));
    painter.setPen(colorFromHex(u"AEAEB2"));
    painter.setFont(cellFont());
    painter.drawText(box, Qt::AlignCenter, QObject::tr("Empty table"));
    painter.restore();
}

} // namespace penwick
