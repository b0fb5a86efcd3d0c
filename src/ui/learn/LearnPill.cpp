#include "ui/learn/LearnPill.h"

#include "ui/learn/LearnPainting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace penwick {

namespace {
constexpr qreal kIcon = 12;
constexpr qreal kSpacing = 5;
} // namespace

LearnPill::LearnPill(Look look, std::function<void()> action, QWidget* parent)
    : PWControl(parent), m_look(std::move(look)), m_action(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
}

void LearnPill::setLook(Look look) {
    m_look = std::move(look);
    updateGeometry();
    update();
}

QSize LearnPill::sizeHint() const {
    const QFont f = LearnPainting::textFont(12, static_cast<QFont::Weight>(m_look.fontWeight));
    const QFontMetricsF metrics(f);
    qreal w = 20;
    int parts = 0;
    if (!m_look.leadingMark.isEmpty()) {
        w += kIcon;
        ++parts;
    }
    if (!m_look.title.isEmpty()) {
        w += metrics.horizontalAdvance(m_look.title);
        ++parts;
    }
    if (!m_look.icon.isEmpty()) {
        w += kIcon;
        ++parts;
    }
    w += std::max(0, parts - 1) * kSpacing;
    const qreal h = std::max<qreal>(metrics.height(), kIcon) + 10;
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

void LearnPill::paintEvent(QPaintEvent*) {
    using namespace LearnPainting;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 7, 7);
    painter.fillPath(shape, m_look.fill);
    if (m_look.border > 0) {
        painter.setPen(QPen(hex(0xDDDDE1), m_look.border));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
    }
    const QFont f = textFont(12, static_cast<QFont::Weight>(m_look.fontWeight));
    const QColor iconColor = m_look.iconColor.isValid() ? m_look.iconColor : m_look.foreground;
    qreal x = 10;
    const qreal cy = box.center().y();
    if (!m_look.leadingMark.isEmpty()) {
        paintCheckCircle(painter, QRectF(x, cy - kIcon / 2, kIcon, kIcon), hex(0x34C759));
        x += kIcon + kSpacing;
    }
    const qreal iconSide = m_look.icon == u"Icons/repeat" ? 11 : kIcon;
    if (!m_look.icon.isEmpty() && !m_look.iconAfter) {
        paintIcon(painter, QRectF(x, cy - iconSide / 2, iconSide, iconSide), m_look.icon,
                  iconColor);
        x += kIcon + kSpacing;
    }
    if (!m_look.title.isEmpty()) {
        painter.setFont(f);
        painter.setPen(m_look.foreground);
        const qreal w = QFontMetricsF(f).horizontalAdvance(m_look.title);
        painter.drawText(QRectF(x, 0, w + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_look.title);
        x += w + kSpacing;
    }
    if (!m_look.icon.isEmpty() && m_look.iconAfter) {
        paintIcon(painter, QRectF(x, cy - iconSide / 2, iconSide, iconSide), m_look.icon,
                  iconColor);
    }
    paintFocusRing(painter);
}

void LearnPill::onActivated() {
    // The action may replace the screen this pill is on; nothing of the pill is used after it.
    if (auto action = m_action) {
        action();
    }
}

} // namespace penwick
