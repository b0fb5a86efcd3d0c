#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringView>

#include <utility>

class QPainter;

// The kit's icons. Designs name an icon in one of two ways:
// - an image asset, "Icons/<name>": "Icons/lucide-<name>" is Lucide's icon of that name, any
//   other name is one of our own drawings under resources/icons/kit;
// - a system symbol name ("checkmark", "chevron.down", "doc.on.doc"), which one table maps onto
//   a Lucide icon.
// Both are line drawings on a 24-unit grid in the current colour, drawn tinted in one colour.

namespace penwick::KitIcons {

// The resource path of an image asset, or empty when the kit has no such image.
QString assetResource(QStringView assetName);
// The resource path of the icon standing for a system symbol, or empty when none is mapped.
QString symbolResource(QStringView symbolName);
// An asset when `name` starts with "Icons/", else a system symbol.
QString resource(QStringView name);
// The symbol table: system symbol name and Lucide icon name, one pair a row.
const QList<std::pair<QString, QString>>& symbolTable();

// A symbol drawn at a font weight gets a heavier line: the line width in grid units for `weight`.
qreal strokeWidthForWeight(QFont::Weight weight);

// Draws the icon at `resource` in `color`, fitted into `frame` with its aspect ratio kept and
// centred. `strokeWidth` (grid units) replaces the drawing's own line width when positive. An
// unknown resource draws nothing.
void paint(QPainter& painter, const QRectF& frame, const QString& resource, const QColor& color,
           qreal strokeWidth = 0);
// Draws the icon `name` (asset or symbol, see resource()) at `weight`: the drawing's own line for
// a regular weight, a heavier one for heavier weights.
void paintNamed(QPainter& painter, const QRectF& frame, QStringView name, const QColor& color,
                QFont::Weight weight = QFont::Normal);

// One tinted rendering the painters keep and reuse: the drawing, its size in device pixels, its
// colour and its line width (hundredths of a grid unit, 0 for the drawing's own).
struct Rendering {
    QString resource;
    QSize pixels;
    QRgb color = 0;
    int stroke = 0;

    friend bool operator==(const Rendering&, const Rendering&) = default;
};

size_t qHash(const Rendering& key, size_t seed = 0) noexcept;

// The renderings painters have drawn so far in this process, in the order first drawn.
QList<Rendering> renderingsMade();
// Makes whichever of `renderings` are not made yet, from any thread, so that a later paint
// finds them. Only the program's own drawings are made: anything else is passed over.
void prerender(const QList<Rendering>& renderings);
// The list as text (one rendering a line) and back; lines that are not a rendering of one of
// the program's drawings at a sane size are left out.
QByteArray encodeRenderings(const QList<Rendering>& renderings);
QList<Rendering> decodeRenderings(QByteArrayView text);

} // namespace penwick::KitIcons
