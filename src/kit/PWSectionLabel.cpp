#include "kit/PWSectionLabel.h"

#include "kit/KitIcons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace penwick {

PWSectionLabel::PWSectionLabel(const QString& iconAsset, const QString& title, qreal fontSize,
                               qreal iconSize, qreal horizontalPadding, qreal topPadding,
                               qreal bottomPadding, const SectionLabelStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style), m_iconAsset(iconAsset), m_title(title),
      m_fontSize(fontSize), m_iconSize(iconSize), m_horizontalPadding(horizontalPadding),
      m_topPadding(topPadding), m_bottomPadding(bottomPadding) {
    setClickable(false);
    setAccessibleRole(QAccessible::Heading);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

const SectionLabelStyle& PWSectionLabel::defaultStyle() {
    static const SectionLabelStyle style;
    return style;
}

QFont PWSectionLabel::titleFont() const {
    return Tokens::font(m_fontSize, m_style.titleWeight, m_style.titleTracking);
}

QSize PWSectionLabel::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    const qreal content = std::max(m_iconSize, std::ceil(metrics.height()));
    const qreal width =
        2 * m_horizontalPadding + m_iconSize + m_style.spacing + metrics.horizontalAdvance(m_title);
    return QSize(int(std::ceil(width)), int(std::ceil(m_topPadding + content + m_bottomPadding)));
}

void PWSectionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF content(m_horizontalPadding, m_topPadding,
                         std::max(0.0, width() - 2 * m_horizontalPadding),
                         std::max(0.0, height() - m_topPadding - m_bottomPadding));
    const qreal middle = content.center().y();
    KitIcons::paintNamed(painter,
                         QRectF(content.left(), middle - m_iconSize / 2, m_iconSize, m_iconSize),
                         m_iconAsset, m_style.iconColor);
    painter.setFont(titleFont());
    painter.setPen(m_style.titleColor);
    const qreal textX = content.left() + m_iconSize + m_style.spacing;
    painter.drawText(
        QRectF(textX, content.top(), std::max(0.0, content.right() - textX), content.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

} // namespace penwick
