#include "kit/PWNewItemButton.h"

#include "kit/KitIcons.h"
#include "kit/KitPainter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace penwick {

PWNewItemButton::PWNewItemButton(const QString& label, std::function<void()> action,
                                 const NewItemButtonStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style), m_label(label), m_action(std::move(action)) {
    setIdentifier(identifierFor(label));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

const NewItemButtonStyle& PWNewItemButton::defaultStyle() {
    static const NewItemButtonStyle style;
    return style;
}

QString PWNewItemButton::identifierFor(const QString& label) {
    QString key = label.toLower();
    key.remove(QLatin1Char(' '));
    return QStringLiteral("utilityBar_button_") + key;
}

QSize PWNewItemButton::sizeHint() const {
    const QFontMetricsF metrics(m_style.text.font());
    const qreal text = m_label.isEmpty() ? 0 : m_style.spacing + metrics.horizontalAdvance(m_label);
    return QSize(int(std::ceil(2 * m_style.paddingHorizontal + m_style.plus.size + text)),
                 int(std::lround(m_style.height)));
}

QSize PWNewItemButton::minimumSizeHint() const {
    // Narrowed, the label is shortened on its one line; the plus always shows.
    return QSize(int(std::ceil(2 * m_style.paddingHorizontal + m_style.plus.size)),
                 int(std::lround(m_style.height)));
}

void PWNewItemButton::onActivated() {
    if (m_action)
        m_action();
    PWControl::onActivated();
}

void PWNewItemButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    painter.setOpacity(contentOpacity());
    KitPainter::fillRoundedRect(painter, bounds, m_style.cornerRadius, m_style.fill);
    const QFont font = m_style.text.font();
    const QFontMetricsF metrics(font);
    const qreal icon = m_style.plus.size;
    const qreal room = std::max(0.0, bounds.width() - 2 * m_style.paddingHorizontal);
    const qreal textRoom = std::max(0.0, room - icon - m_style.spacing);
    const QString shown = metrics.elidedText(m_label, Qt::ElideRight, textRoom + 0.5);
    const qreal textWidth = shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown);
    const qreal content = icon + (shown.isEmpty() ? 0 : m_style.spacing + textWidth);
    qreal x = (bounds.width() - content) / 2;
    KitIcons::paintNamed(painter, QRectF(x, (bounds.height() - icon) / 2, icon, icon),
                         m_style.plus.name, m_style.plus.color, m_style.plus.weight);
    if (!shown.isEmpty()) {
        x += icon + m_style.spacing;
        painter.setFont(font);
        painter.setPen(m_style.textColor);
        painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    painter.setOpacity(1);
    paintFocusRing(painter);
}

} // namespace penwick
