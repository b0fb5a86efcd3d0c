#include "kit/PWPopoverMenuRow.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace penwick {

PWPopoverMenuRow::PWPopoverMenuRow(const QString& label, std::function<void()> action,
                                   Options options, const PopoverMenuRowStyle& style,
                                   QWidget* parent)
    : PWControl(parent), m_style(style), m_label(label), m_action(std::move(action)),
      m_options(std::move(options)) {
    setIdentifier(identifierFor(label));
    setSelected(m_options.isSelected);
    if (m_options.isDestructive)
        setAccessibleDescription(tr("Destructive action"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

const PopoverMenuRowStyle& PWPopoverMenuRow::defaultStyle() {
    static const PopoverMenuRowStyle style;
    return style;
}

QString PWPopoverMenuRow::identifierFor(const QString& label) {
    return QStringLiteral("popoverMenu_row_") + label;
}

QFont PWPopoverMenuRow::textFont() const {
    KitFont text = m_style.text;
    if (isSelected())
        text.weight = m_style.selectedWeight;
    return text.font();
}

QSize PWPopoverMenuRow::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    qreal width = 2 * m_style.paddingHorizontal + metrics.horizontalAdvance(m_label);
    if (m_options.colorDot)
        width += m_style.dotDiameter + m_style.spacing;
    if (!m_options.icon.isEmpty())
        width += m_style.iconFrameWidth + m_style.spacing;
    if (isSelected())
        width += m_style.checkmarkGap + m_style.checkmark.size;
    const qreal line = std::max(m_style.lineHeight, std::ceil(metrics.height()));
    return QSize(int(std::ceil(width)), int(std::ceil(2 * m_style.paddingVertical + line)));
}

void PWPopoverMenuRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (isSelected())
        KitPainter::fillRoundedRect(painter, bounds, m_style.cornerRadius, m_style.selectedFill);

    painter.save();
    painter.setOpacity(contentOpacity());
    const qreal middle = bounds.height() / 2;
    qreal x = m_style.paddingHorizontal;
    if (m_options.colorDot) {
        const qreal d = m_style.dotDiameter;
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_options.colorDot);
        painter.drawEllipse(QRectF(x, middle - d / 2, d, d));
        x += d + m_style.spacing;
    }
    const QColor foreground =
        m_options.isDestructive ? m_style.destructiveColor : m_style.textColor;
    if (!m_options.icon.isEmpty()) {
        const qreal size = m_style.icon.size;
        const QColor iconColor =
            m_options.isDestructive ? m_style.destructiveColor : m_style.icon.color;
        const QRectF frame(x + (m_style.iconFrameWidth - size) / 2, middle - size / 2, size, size);
        KitIcons::paintNamed(painter, frame, m_options.icon, iconColor, m_style.icon.weight);
        x += m_style.iconFrameWidth + m_style.spacing;
    }
    painter.setFont(textFont());
    painter.setPen(foreground);
    painter.drawText(QRectF(x, 0, std::max(0.0, bounds.width() - x), bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    if (isSelected()) {
        const qreal size = m_style.checkmark.size;
        const QRectF frame(bounds.width() - m_style.paddingHorizontal - size, middle - size / 2,
                           size, size);
        KitIcons::paintNamed(painter, frame, m_style.checkmark.name, m_style.checkmark.color,
                             m_style.checkmark.weight);
    }
    painter.restore();
    paintFocusRing(painter);
}

void PWPopoverMenuRow::onActivated() {
    // Both may close the menu and with it delete this row later; copies keep them alive.
    const auto dismiss = m_dismiss;
    const auto action = m_action;
    const QPointer<PWPopoverMenuRow> self(this);
    if (dismiss)
        dismiss();
    if (action)
        action();
    if (self)
        PWControl::onActivated();
}

} // namespace penwick
