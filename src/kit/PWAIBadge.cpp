#include "kit/PWAIBadge.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace penwick {

PWAIBadge::PWAIBadge(const AIBadgeStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style) {
    setClickable(false);
    setAccessibleRole(QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const AIBadgeStyle& PWAIBadge::defaultStyle() {
    static const AIBadgeStyle style;
    return style;
}

QString PWAIBadge::text() {
    return QCoreApplication::translate("PWAIBadge", "AI");
}

QSize PWAIBadge::sizeHint() const {
    const QFontMetricsF metrics(m_style.text.font());
    const qreal content = std::max(m_style.sparkles.size, metrics.height());
    const qreal width = 2 * m_style.paddingHorizontal + m_style.sparkles.size + m_style.spacing +
                        metrics.horizontalAdvance(text());
    return QSize(int(std::ceil(width)), int(std::ceil(content + 2 * m_style.paddingVertical)));
}

void PWAIBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const qreal r = m_style.cornerRadius;
    auto diagonal = [&](qreal opacity) {
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, Tokens::withOpacity(m_style.gradientStart, opacity));
        gradient.setColorAt(1, Tokens::withOpacity(m_style.gradientEnd, opacity));
        return gradient;
    };
    const QPainterPath shape = KitPainter::roundedRect(bounds, r);
    painter.setClipPath(shape);
    painter.fillPath(shape, diagonal(m_style.fillOpacity));

    const qreal icon = m_style.sparkles.size;
    qreal x = m_style.paddingHorizontal;
    KitIcons::paintNamed(painter, QRectF(x, (bounds.height() - icon) / 2, icon, icon),
                         m_style.sparkles.name, m_style.sparkles.color, m_style.sparkles.weight);
    x += icon + m_style.spacing;
    const QFont font = m_style.text.font();
    const QFontMetricsF metrics(font);
    const QRectF textRect(x, (bounds.height() - metrics.height()) / 2,
                          metrics.horizontalAdvance(text()) + 1, metrics.height());
    // Text is drawn with the pen's brush: a gradient from the top of the line to its bottom.
    QLinearGradient vertical(textRect.topLeft(), textRect.bottomLeft());
    vertical.setColorAt(0, m_style.gradientStart);
    vertical.setColorAt(1, m_style.gradientEnd);
    painter.setFont(font);
    painter.setPen(QPen(QBrush(vertical), 1));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());

    // The border lies inside the clipped shape, so all of it shows.
    const qreal half = m_style.borderWidth / 2;
    painter.setPen(QPen(QBrush(diagonal(m_style.borderOpacity)), m_style.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(KitPainter::roundedRect(bounds.adjusted(half, half, -half, -half), r - half));
}

} // namespace penwick
