#include "kit/PWIconMenuButtons.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"

#include <QPainter>

#include <cmath>

namespace penwick {

PWIconMenuButton::PWIconMenuButton(const QString& accessibilityLabel, MenuContent menuContent,
                                   const IconButtonStyle& style, QWidget* parent)
    : PWMenuButton(parent), m_style(style), m_menuContent(std::move(menuContent)) {
    setAccessibleName(accessibilityLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PWIconMenuButton::sizeHint() const {
    const int side = int(std::lround(m_style.size));
    return QSize(side, side);
}

void PWIconMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    KitPainter::fillRoundedRect(painter, bounds, m_style.cornerRadius, m_style.fill);
    KitPainter::strokeRoundedRectInside(painter, bounds, m_style.cornerRadius, m_style.border,
                                        Tokens::hairlineWidth);
    painter.setOpacity(contentOpacity());
    const qreal icon = m_style.icon.size;
    KitIcons::paintNamed(
        painter, QRectF((bounds.width() - icon) / 2, (bounds.height() - icon) / 2, icon, icon),
        m_style.icon.name, m_style.icon.color, m_style.icon.weight);
    painter.setOpacity(1);
    paintFocusRing(painter);
}

PWFilterIconButton::PWFilterIconButton(const QString& accessibilityLabel, MenuContent menuContent,
                                       QWidget* parent)
    : PWIconMenuButton(accessibilityLabel, std::move(menuContent), defaultStyle(), parent) {
    setIdentifier(QStringLiteral("filterIconButton"));
}

const IconButtonStyle& PWFilterIconButton::defaultStyle() {
    static const IconButtonStyle style = [] {
        IconButtonStyle s;
        s.icon.name = QStringLiteral("Icons/sliders-horizontal");
        return s;
    }();
    return style;
}

PWActionsIconButton::PWActionsIconButton(const QString& accessibilityLabel, qreal size,
                                         qreal iconSize, qreal cornerRadius,
                                         MenuContent menuContent, QWidget* parent)
    : PWIconMenuButton(accessibilityLabel, std::move(menuContent),
                       styleFor(size, iconSize, cornerRadius), parent) {
    setIdentifier(QStringLiteral("actionsIconButton"));
}

IconButtonStyle PWActionsIconButton::styleFor(qreal size, qreal iconSize, qreal cornerRadius) {
    IconButtonStyle style;
    style.size = size;
    style.cornerRadius = cornerRadius;
    style.icon.name = QStringLiteral("ellipsis");
    style.icon.size = iconSize;
    style.icon.weight = QFont::DemiBold;
    return style;
}

} // namespace penwick
