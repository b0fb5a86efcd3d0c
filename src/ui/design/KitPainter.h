#pragma once

#include <QColor>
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

} // namespace penwick::KitPainter
