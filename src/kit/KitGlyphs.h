#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The small line glyphs the panels draw at hint and card sizes (arrows, return, repeat, open
// folder, filled check, chevron): the kit's drawing when it has one, else strokes of our own on
// the same 24-unit grid.

namespace penwick::KitGlyphs {

// Draws the asset `name` ("Icons/<glyph>") in `color`, stretched over `frame`. A name with
// neither an asset nor strokes of its own draws nothing.
void paint(QPainter& painter, const QRectF& frame, const QString& name, const QColor& color);

} // namespace penwick::KitGlyphs
