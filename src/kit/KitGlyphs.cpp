#include "kit/KitGlyphs.h"

#include "kit/KitIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace penwick::KitGlyphs {

void paint(QPainter& p, const QRectF& frame, const QString& name, const QColor& color) {
    if (!KitIcons::assetResource(name).isEmpty()) {
        KitIcons::paintNamed(p, frame, name, color);
        return;
    }
    const QString glyph = name.mid(6);
    p.save();
    p.translate(frame.topLeft());
    p.scale(frame.width() / 24.0, frame.height() / 24.0);
    p.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    auto arrow = [&](qreal angle) {
        p.translate(12, 12);
        p.rotate(angle);
        path.moveTo(0, 7);
        path.lineTo(0, -7);
        path.moveTo(-6, -1);
        path.lineTo(0, -7);
        path.lineTo(6, -1);
    };
    if (glyph == QLatin1String("arrow-up")) {
        arrow(0);
    } else if (glyph == QLatin1String("arrow-right")) {
        arrow(90);
    } else if (glyph == QLatin1String("arrow-down")) {
        arrow(180);
    } else if (glyph == QLatin1String("arrow-left")) {
        arrow(270);
    } else if (glyph == QLatin1String("corner-down-left")) {
        path.moveTo(20, 4);
        path.lineTo(20, 11);
        path.quadTo(20, 15, 16, 15);
        path.lineTo(4, 15);
        path.moveTo(9, 10);
        path.lineTo(4, 15);
        path.lineTo(9, 20);
    } else if (glyph == QLatin1String("repeat")) {
        path.moveTo(17, 2);
        path.lineTo(21, 6);
        path.lineTo(17, 10);
        path.moveTo(3, 11);
        path.lineTo(3, 9);
        path.quadTo(3, 6, 6, 6);
        path.lineTo(21, 6);
        path.moveTo(7, 22);
        path.lineTo(3, 18);
        path.lineTo(7, 14);
        path.moveTo(21, 13);
        path.lineTo(21, 15);
        path.quadTo(21, 18, 18, 18);
        path.lineTo(3, 18);
    } else if (glyph == QLatin1String("folder-open")) {
        path.moveTo(3, 19);
        path.lineTo(3, 5);
        path.lineTo(9, 5);
        path.lineTo(11, 7);
        path.lineTo(18, 7);
        path.lineTo(18, 10);
        path.moveTo(3, 19);
        path.lineTo(7, 11);
        path.lineTo(22, 11);
        path.lineTo(18, 19);
        path.closeSubpath();
    } else if (glyph == QLatin1String("check-circle")) {
        // Filled: a disc with the check cut out in white.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(1, 1, 22, 22));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        path.moveTo(7, 12.5);
        path.lineTo(10.5, 16);
        path.lineTo(17, 9);
    } else if (glyph == QLatin1String("chevron-right")) {
        path.moveTo(9, 6);
        path.lineTo(15, 12);
        path.lineTo(9, 18);
    }
    p.drawPath(path);
    p.restore();
}

} // namespace penwick::KitGlyphs
