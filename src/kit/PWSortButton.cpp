#include "kit/PWSortButton.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace penwick {

PWSortButton::PWSortButton(const QString& label, const QString& accessibilityLabel,
                           MenuContent menuContent, const SortButtonStyle& style, QWidget* parent)
    : PWMenuButton(parent), m_style(style), m_menuContent(std::move(menuContent)) {
    setAccessibleName(accessibilityLabel);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setLabel(label);
}

const SortButtonStyle& PWSortButton::defaultStyle() {
    static const SortButtonStyle style;
    return style;
}

QString PWSortButton::identifierFor(const QString& label) {
    QString key = label.toLower();
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("sortButton_") + key;
}

void PWSortButton::setLabel(const QString& label) {
    m_label = label;
    setIdentifier(identifierFor(label));
    updateGeometry();
    update();
}

QSize PWSortButton::sizeHint() const {
    const QFontMetricsF metrics(m_style.text.font());
    const qreal width = 2 * m_style.paddingHorizontal + m_style.arrows.size + 2 * m_style.spacing +
                        metrics.horizontalAdvance(m_label) + m_style.chevron.size;
    return QSize(int(std::ceil(width)), int(std::lround(m_style.height)));
}

QSize PWSortButton::minimumSizeHint() const {
    // Narrowed by the layout, the label is shortened; the icons always show.
    const qreal width = 2 * m_style.paddingHorizontal + m_style.arrows.size + 2 * m_style.spacing +
                        m_style.chevron.size;
    return QSize(int(std::ceil(width)), int(std::lround(m_style.height)));
}

void PWSortButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    KitPainter::fillRoundedRect(painter, bounds, m_style.cornerRadius, m_style.fill);
    KitPainter::strokeRoundedRectInside(painter, bounds, m_style.cornerRadius, m_style.border,
                                        Tokens::hairlineWidth);

    painter.save();
    painter.setOpacity(contentOpacity());
    const qreal middle = bounds.height() / 2;
    qreal x = m_style.paddingHorizontal;
    const qreal arrows = m_style.arrows.size;
    KitIcons::paintNamed(painter, QRectF(x, middle - arrows / 2, arrows, arrows),
                         m_style.arrows.name, m_style.arrows.color, m_style.arrows.weight);
    x += arrows + m_style.spacing;

    const qreal chevron = m_style.chevron.size;
    const qreal chevronX = bounds.width() - m_style.paddingHorizontal - chevron;
    const qreal textWidth = std::max(0.0, chevronX - m_style.spacing - x);
    const QFont font = m_style.text.font();
    painter.setFont(font);
    painter.setPen(m_style.textColor);
    const QString shown = QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, textWidth + 0.5);
    painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    KitIcons::paintNamed(painter, QRectF(chevronX, middle - chevron / 2, chevron, chevron),
                         m_style.chevron.name, m_style.chevron.color, m_style.chevron.weight);
    painter.restore();
    paintFocusRing(painter);
}

} // namespace penwick
