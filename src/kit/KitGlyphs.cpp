#include "kit/KitGlyphs.h"

#include "kit/KitIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <optional>

namespace penwick::KitGlyphs {

namespace {

// A glyph of our own: its strokes on the 24-unit grid as "M x y" (move), "L x y" (line),
// "Q cx cy x y" (quadratic curve) and "Z" (close the figure).
struct Glyph {
    const char* name;
    const char* strokes;
    // Drawn about the grid's centre, turned clockwise by so many degrees.
    std::optional<qreal> turn = std::nullopt;
    // Cut out in white from a disc in the colour.
    bool onDisc = false;
};

// Pointing up, about the centre.
constexpr const char* kArrow = "M 0 7 L 0 -7 M -6 -1 L 0 -7 L 6 -1";

const Glyph kGlyphs[] = {
    {"arrow-up", kArrow, 0},
    {"arrow-right", kArrow, 90},
    {"arrow-down", kArrow, 180},
    {"arrow-left", kArrow, 270},
    {"corner-down-left", "M 20 4 L 20 11 Q 20 15 16 15 L 4 15 M 9 10 L 4 15 L 9 20"},
    {"repeat", "M 17 2 L 21 6 L 17 10 M 3 11 L 3 9 Q 3 6 6 6 L 21 6 "
               "M 7 22 L 3 18 L 7 14 M 21 13 L 21 15 Q 21 18 18 18 L 3 18"},
    {"folder-open", "M 3 19 L 3 5 L 9 5 L 11 7 L 18 7 L 18 10 M 3 19 L 7 11 L 22 11 L 18 19 Z"},
    {"check-circle", "M 7 12.5 L 10.5 16 L 17 9", std::nullopt, true},
    {"chevron-right", "M 9 6 L 15 12 L 9 18"},
};

QPainterPath pathOf(const char* strokes) {
    const QStringList words = QString::fromLatin1(strokes).split(u' ', Qt::SkipEmptyParts);
    QPainterPath path;
    qsizetype at = 0;
    const auto point = [&] {
        const qreal x = words.at(at++).toDouble();
        const qreal y = words.at(at++).toDouble();
        return QPointF(x, y);
    };
    while (at < words.size()) {
        const QChar command = words.at(at++).front();
        if (command == u'M') {
            path.moveTo(point());
        } else if (command == u'L') {
            path.lineTo(point());
        } else if (command == u'Q') {
            const QPointF control = point();
            path.quadTo(control, point());
        } else if (command == u'Z') {
            path.closeSubpath();
        }
    }
    return path;
}

} // namespace

void paint(QPainter& p, const QRectF& frame, const QString& name, const QColor& color) {
    if (!KitIcons::assetResource(name).isEmpty()) {
        KitIcons::paintNamed(p, frame, name, color);
        return;
    }
    const QString glyphName = name.mid(6);
    const Glyph* glyph = nullptr;
    for (const Glyph& candidate : kGlyphs) {
        if (glyphName == QLatin1String(candidate.name))
            glyph = &candidate;
    }
    if (!glyph)
        return;
    p.save();
    p.translate(frame.topLeft());
    p.scale(frame.width() / 24.0, frame.height() / 24.0);
    p.setBrush(Qt::NoBrush);
    if (glyph->onDisc) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(1, 1, 22, 22));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    if (glyph->turn) {
        p.translate(12, 12);
        p.rotate(*glyph->turn);
    }
    p.drawPath(pathOf(glyph->strokes));
    p.restore();
}

} // namespace penwick::KitGlyphs
