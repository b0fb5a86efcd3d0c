#include "kit/PWSpinnerView.h"

#include "kit/KitIcons.h"

#include <QConicalGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace penwick {

PWSpinnerView::PWSpinnerView(const QColor& color, qreal size, qreal lineWidth,
                             const SpinnerStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style), m_color(color), m_size(size), m_lineWidth(lineWidth) {
    setClickable(false);
    setAccessibleRole(QAccessible::Animation);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(m_style.turnMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

PWSpinnerView::~PWSpinnerView() = default;

qreal PWSpinnerView::angle() const {
    if (m_still)
        return *m_still;
    return m_rotating ? m_turn->currentValue().toReal() : 0;
}

void PWSpinnerView::setStillAngle(std::optional<qreal> degrees) {
    m_still = degrees;
    if (m_still)
        m_turn->stop();
    update();
}

QSize PWSpinnerView::sizeHint() const {
    const int side = int(std::ceil(m_size + std::max(0.0, m_lineWidth)));
    return QSize(side, side);
}

void PWSpinnerView::showEvent(QShowEvent* event) {
    PWControl::showEvent(event);
    if (!m_rotating && !m_still) {
        m_rotating = true;
        m_turn->start();
    }
}

void PWSpinnerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    // The ring starts at 3 o'clock in its own frame; a quarter turn back puts the start at 12.
    painter.rotate(angle() - 90);
    const QRectF circle(-m_size / 2, -m_size / 2, m_size, m_size);
    // Qt's conical gradient runs anticlockwise from 3 o'clock; the ring runs clockwise, so it
    // is opaque at the end of the gradient (1, its start) and transparent a quarter in (0.25,
    // three quarters clockwise).
    QConicalGradient gradient(QPointF(0, 0), 0);
    QColor clear = m_color;
    clear.setAlpha(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.25, clear);
    gradient.setColorAt(1, m_color);
    QPen pen(QBrush(gradient), m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(circle, 0, -270 * 16);
}

PWSuccessIndicator::PWSuccessIndicator(qreal size, const SuccessIndicatorStyle& style,
                                       QWidget* parent)
    : PWControl(parent), m_style(style), m_size(size) {
    setClickable(false);
    setAccessibleRole(QAccessible::NoRole);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const SuccessIndicatorStyle& PWSuccessIndicator::defaultStyle() {
    static const SuccessIndicatorStyle style;
    return style;
}

QSize PWSuccessIndicator::sizeHint() const {
    // The outline is centred on the circle, so half of it lies outside the frame.
    const int side = int(std::ceil(m_size + m_style.strokeWidth));
    return QSize(side, side);
}

void PWSuccessIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const QRectF circle(centre.x() - m_size / 2, centre.y() - m_size / 2, m_size, m_size);
    QPen pen(m_style.stroke, m_style.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(m_style.fill);
    painter.drawEllipse(circle);
    const qreal check = checkmarkSize();
    KitIcons::paintNamed(painter,
                         QRectF(centre.x() - check / 2, centre.y() - check / 2, check, check),
                         m_style.checkmark.name, m_style.checkmark.color, m_style.checkmark.weight);
}

} // namespace penwick
