#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Shapes the kit's controls draw with. Not widgets: a control's paintEvent and a painter of a
// glyph shared by several controls both use them.
//
// Corners are circular arcs. Lines of one hairline are drawn inside the shape's edge, so they
// land on whole pixels and a control's bounds hold all of its drawing.

namespace penwick::KitPainter {

QPainterPath roundedRect(const QRectF& rect, qreal radius);

void fillRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);
// A border of `width` lying inside `rect`, following the rounded outline of `radius`.
void strokeRoundedRectInside(QPainter& painter, const QRectF& rect, qreal radius,
                             const QColor& color, qreal width);
// The keyboard focus ring on a rounded rectangle: the accent colour, the token width, inside
// the edge (over the control's own border).
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius);

// The soft shadow of `shape` (in the painter's coordinates): the shape filled with `color`,
// blurred over `blur` pixels and moved by `offset`. It spreads up to `blur` beyond the shape, so
// the caller leaves that much room. Draw it before the shape itself.
void paintShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal blur,
                 QPointF offset);
// How far a shadow of `blur` and `offset` reaches beyond its shape on each side.
QMarginsF shadowMargins(qreal blur, QPointF offset);

// The check box glyph: a rounded square filled `fill` with a hairline border of `border` inside
// its edge and, when `checked`, the check mark symbol in `checkColor` at `checkSize`, weight
// `checkWeight`.
void paintCheckBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                   const QColor& border, bool checked, const QColor& checkColor, qreal checkSize,
                   QFont::Weight checkWeight);

} // namespace penwick::KitPainter
