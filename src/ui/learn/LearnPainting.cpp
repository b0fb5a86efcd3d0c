#include "ui/learn/LearnPainting.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace penwick::LearnPainting {

QColor hex(quint32 rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u));
}

QColor black(qreal opacity) {
    QColor c(Qt::black);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QFont textFont(qreal pixelSize, QFont::Weight weight) {
    return Tokens::font(pixelSize, weight, 0);
}

void paintFallbackGradient(QPainter& painter, const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, hex(0xEBEBED));
    gradient.setColorAt(1, hex(0xE5E5EA));
    painter.fillRect(rect, gradient);
}

void paintAspectFill(QPainter& painter, const QRectF& rect, const QImage& image) {
    if (image.isNull() || rect.isEmpty()) {
        return;
    }
    const QSizeF covered = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(rect.center().x() - covered.width() / 2,
                        rect.center().y() - covered.height() / 2, covered.width(),
                        covered.height());
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void paintPlayCircle(QPainter& painter, const QRectF& box, const QColor& primary,
                     const QColor& secondary) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal d = std::min(box.width(), box.height());
    const QRectF circle(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(secondary);
    painter.drawEllipse(circle);
    QPainterPath triangle;
    const QPointF c = circle.center();
    triangle.moveTo(c.x() - d * 0.14, c.y() - d * 0.22);
    triangle.lineTo(c.x() + d * 0.24, c.y());
    triangle.lineTo(c.x() - d * 0.14, c.y() + d * 0.22);
    triangle.closeSubpath();
    painter.setBrush(primary);
    painter.drawPath(triangle);
    // The ring of the disc in the primary colour, as the filled symbol has.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(primary, d * 0.06));
    painter.drawEllipse(circle.adjusted(d * 0.03, d * 0.03, -d * 0.03, -d * 0.03));
    painter.restore();
}

void paintCheck(QPainter& painter, const QRectF& box, const QColor& color, qreal width) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.52);
    path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.76);
    path.lineTo(box.left() + box.width() * 0.84, box.top() + box.height() * 0.26);
    painter.drawPath(path);
    painter.restore();
}

void paintCheckCircle(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(box);
    painter.restore();
    paintCheck(painter,
               box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2,
                            -box.height() * 0.2),
               Qt::white, std::max<qreal>(1.2, box.width() * 0.12));
}

void paintRepeat(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = std::max<qreal>(1.2, box.width() / 10);
    painter.setPen(QPen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF r = box.adjusted(w, w * 2.5, -w, -w * 2.5);
    painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.left(), r.top()));
    painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.right() - w, r.top()));
    painter.drawLine(QPointF(r.right() - w * 2.5, r.top() - w * 1.5),
                     QPointF(r.right() - w, r.top()));
    painter.drawLine(QPointF(r.right() - w * 2.5, r.top() + w * 1.5),
                     QPointF(r.right() - w, r.top()));
    painter.drawLine(QPointF(r.right(), r.center().y()), QPointF(r.right(), r.bottom()));
    painter.drawLine(QPointF(r.right(), r.bottom()), QPointF(r.left() + w, r.bottom()));
    painter.drawLine(QPointF(r.left() + w * 2.5, r.bottom() - w * 1.5),
                     QPointF(r.left() + w, r.bottom()));
    painter.drawLine(QPointF(r.left() + w * 2.5, r.bottom() + w * 1.5),
                     QPointF(r.left() + w, r.bottom()));
    painter.restore();
}

void paintChevron(QPainter& painter, const QRectF& box, const QColor& color, bool right) {
    if (!right) {
        const QString resource = KitIcons::resource(u"Icons/chevron-left");
        if (!resource.isEmpty()) {
            KitIcons::paint(painter, box, resource, color);
            return;
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, std::max<qreal>(1.2, box.width() / 8), Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    const qreal x0 = box.left() + box.width() * (right ? 0.375 : 0.625);
    const qreal x1 = box.left() + box.width() * (right ? 0.625 : 0.375);
    painter.drawLine(QPointF(x0, box.top() + box.height() * 0.25), QPointF(x1, box.center().y()));
    painter.drawLine(QPointF(x1, box.center().y()), QPointF(x0, box.top() + box.height() * 0.75));
    painter.restore();
}

void paintIcon(QPainter& painter, const QRectF& box, const QString& name, const QColor& color) {
    if (name == u"Icons/chevron-right") {
        paintChevron(painter, box, color, true);
        return;
    }
    if (name == u"Icons/repeat") {
        paintRepeat(painter, box, color);
        return;
    }
    if (name == u"Icons/file-text") {
        KitIcons::paintNamed(painter, box, u"doc.text", color);
        return;
    }
    const QString resource = KitIcons::resource(name);
    if (!resource.isEmpty()) {
        KitIcons::paint(painter, box, resource, color);
        return;
    }
    // The lesson icons the kit does not carry: simple line drawings of our own.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    painter.setPen(
        QPen(color, std::max<qreal>(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (name.contains(u"audio-lines")) {
        const qreal heights[] = {0.3, 0.6, 0.9, 0.5, 0.75, 0.35};
        for (int i = 0; i < 6; ++i) {
            const qreal x = r.left() + s * (0.12 + i * 0.15);
            const qreal h = s * heights[i] / 2;
            painter.drawLine(QPointF(x, r.center().y() - h), QPointF(x, r.center().y() + h));
        }
    } else if (name.contains(u"translate")) {
        painter.setFont(textFont(s * 0.42, QFont::Bold));
        painter.drawText(QRectF(r.left(), r.top(), s * 0.55, s * 0.55), Qt::AlignCenter,
                         QStringLiteral("A"));
        painter.drawText(QRectF(r.left() + s * 0.45, r.top() + s * 0.45, s * 0.55, s * 0.55),
                         Qt::AlignCenter, QString(QChar(0x042F)));
        painter.drawLine(QPointF(r.left() + s * 0.6, r.top() + s * 0.2),
                         QPointF(r.left() + s * 0.85, r.top() + s * 0.2));
    } else {
        // The wick: a flame over a stem.
        QPainterPath flame;
        flame.moveTo(r.center().x(), r.top() + s * 0.08);
        flame.cubicTo(r.left() + s * 0.85, r.top() + s * 0.4, r.left() + s * 0.7,
                      r.top() + s * 0.62, r.center().x(), r.top() + s * 0.62);
        flame.cubicTo(r.left() + s * 0.3, r.top() + s * 0.62, r.left() + s * 0.15,
                      r.top() + s * 0.4, r.center().x(), r.top() + s * 0.08);
        painter.drawPath(flame);
        painter.drawLine(QPointF(r.center().x(), r.top() + s * 0.62),
                         QPointF(r.center().x(), r.bottom() - s * 0.06));
    }
    painter.restore();
}

} // namespace penwick::LearnPainting
