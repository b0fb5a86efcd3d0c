#include "kit/PWButtons.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace penwick {

namespace {
int up(qreal value) {
    return int(std::ceil(value - 1e-6));
}
} // namespace

PWButton::PWButton(const QString& label, PWButtonStyle style, bool disabled,
                   std::function<void()> action, const ButtonStyle& look, QWidget* parent)
    : PWControl(parent), m_look(look), m_label(label), m_buttonStyle(style),
      m_action(std::move(action)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setEnabled(!disabled);
}

const ButtonStyle& PWButton::defaultStyle() {
    static const ButtonStyle style;
    return style;
}

QSize PWButton::sizeHint() const {
    const QFontMetricsF metrics(m_look.text.font());
    return QSize(up(2 * m_look.paddingHorizontal + metrics.horizontalAdvance(m_label)),
                 up(2 * m_look.paddingVertical + metrics.height()));
}

void PWButton::changeEvent(QEvent* event) {
    // A disabled button is out of the Tab chain as well as deaf to clicks.
    if (event->type() == QEvent::EnabledChange)
        setFocusPolicy(isEnabled() && isClickable() ? Qt::TabFocus : Qt::NoFocus);
    PWControl::changeEvent(event);
}

void PWButton::onActivated() {
    if (m_action)
        m_action();
    PWControl::onActivated();
}

void PWButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    const bool primary = m_buttonStyle == PWButtonStyle::primary;
    // The whole button dims, background included: it is one picture.
    painter.setOpacity(contentOpacity());
    KitPainter::fillRoundedRect(painter, bounds, m_look.cornerRadius,
                                primary ? m_look.primaryFill : m_look.secondaryFill);
    if (!primary)
        KitPainter::strokeRoundedRectInside(painter, bounds, m_look.cornerRadius,
                                            m_look.secondaryBorder, Tokens::hairlineWidth);
    const QFont font = m_look.text.font();
    painter.setFont(font);
    painter.setPen(primary ? m_look.primaryText : m_look.secondaryText);
    const QRectF text = bounds.adjusted(m_look.paddingHorizontal, 0, -m_look.paddingHorizontal, 0);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(m_label, Qt::ElideRight, text.width() + 0.5));
    painter.setOpacity(1);
    paintFocusRing(painter);
}

PWCloseButton::PWCloseButton(std::function<void()> action, const QString& accessibilityLabel,
                             const QColor& fillColor, const QColor& iconColor,
                             const CloseButtonStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style), m_fill(fillColor), m_icon(iconColor),
      m_action(std::move(action)) {
    setAccessibleName(accessibilityLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const CloseButtonStyle& PWCloseButton::defaultStyle() {
    static const CloseButtonStyle style;
    return style;
}

QSize PWCloseButton::sizeHint() const {
    const int side = up(m_style.diameter);
    return QSize(side, side);
}

void PWCloseButton::onActivated() {
    if (m_action)
        m_action();
    PWControl::onActivated();
}

void PWCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal d = m_style.diameter;
    const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    painter.setOpacity(contentOpacity());
    KitPainter::fillRoundedRect(painter, circle, d / 2, m_fill);
    const qreal icon = m_style.cross.size;
    KitIcons::paintNamed(
        painter, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
        m_style.cross.name, m_icon, m_style.cross.weight);
    painter.setOpacity(1);
    paintFocusRing(painter);
}

PWBackButton::PWBackButton(const QString& label, Style style, std::function<void()> action,
                           const BackButtonStyle& look, QWidget* parent)
    : PWControl(parent), m_look(look), m_label(label), m_backStyle(style),
      m_action(std::move(action)) {
    setIdentifier(QStringLiteral("button_back"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const BackButtonStyle& PWBackButton::defaultStyle() {
    static const BackButtonStyle style;
    return style;
}

QSize PWBackButton::sizeHint() const {
    if (m_backStyle == Style::square) {
        const int side = up(m_look.squareSize);
        return QSize(side, side);
    }
    const QFontMetricsF metrics(m_look.text.font());
    const qreal chevron = m_look.textChevron.size;
    // An empty label leaves the chevron alone, without the gap after it.
    const qreal text = m_label.isEmpty() ? 0 : m_look.spacing + metrics.horizontalAdvance(m_label);
    return QSize(up(chevron + text), up(std::max(chevron, metrics.height())));
}

qreal PWBackButton::focusRingRadius() const {
    return m_backStyle == Style::square ? m_look.squareCornerRadius : 4;
}

void PWBackButton::onActivated() {
    if (m_action)
        m_action();
    PWControl::onActivated();
}

void PWBackButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    painter.setOpacity(contentOpacity());
    if (m_backStyle == Style::square) {
        KitPainter::fillRoundedRect(painter, bounds, m_look.squareCornerRadius, m_look.squareFill);
        KitPainter::strokeRoundedRectInside(painter, bounds, m_look.squareCornerRadius,
                                            m_look.squareBorder, Tokens::hairlineWidth);
        const qreal icon = m_look.squareChevron.size;
        KitIcons::paintNamed(
            painter, QRectF((bounds.width() - icon) / 2, (bounds.height() - icon) / 2, icon, icon),
            m_look.squareChevron.name, m_look.squareChevron.color, m_look.squareChevron.weight);
    } else {
        const qreal icon = m_look.textChevron.size;
        KitIcons::paintNamed(painter, QRectF(0, (bounds.height() - icon) / 2, icon, icon),
                             m_look.textChevron.name, m_look.textChevron.color,
                             m_look.textChevron.weight);
        painter.setFont(m_look.text.font());
        painter.setPen(m_look.textColor);
        const qreal x = icon + m_look.spacing;
        painter.drawText(QRectF(x, 0, std::max(0.0, bounds.width() - x), bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    }
    painter.setOpacity(1);
    paintFocusRing(painter);
}

} // namespace penwick
