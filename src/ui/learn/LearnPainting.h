#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// Colours, fonts and drawings shared by the Learn screens. The icons the kit has are drawn from
// its assets; the few it lacks (play, repeat, the lesson icons) are drawn here.
namespace penwick::LearnPainting {

QColor hex(quint32 rgb);
QColor black(qreal opacity);
QFont textFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// The neutral poster stand-in: #EBEBED at the top-left to #E5E5EA at the bottom-right.
void paintFallbackGradient(QPainter& painter, const QRectF& rect);
// `image` scaled to cover `rect` with its aspect ratio kept, cropped at the edges.
void paintAspectFill(QPainter& painter, const QRectF& rect, const QImage& image);
// The filled play circle: `primary` disc, `secondary` triangle.
void paintPlayCircle(QPainter& painter, const QRectF& box, const QColor& primary,
                     const QColor& secondary);
// A filled circle with a check mark cut out of it.
void paintCheckCircle(QPainter& painter, const QRectF& box, const QColor& color);
void paintCheck(QPainter& painter, const QRectF& box, const QColor& color, qreal width);
void paintRepeat(QPainter& painter, const QRectF& box, const QColor& color);
void paintChevron(QPainter& painter, const QRectF& box, const QColor& color, bool right);
// An icon by its asset name ("Icons/clock", a lesson's iconAsset), tinted `color`.
void paintIcon(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);

} // namespace penwick::LearnPainting
