#include "kit/PWToggle.h"

#include "kit/KitPainter.h"

#include <QAccessible>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace penwick {

PWToggle::PWToggle(QProperty<bool>& isOn, const QString& accessibilityLabel,
                   const ToggleStyle& style, QWidget* parent)
    : PWControl(parent), m_style(style), m_isOn(isOn) {
    setAccessibleName(accessibilityLabel);
    setAccessibleRole(QAccessible::CheckBox);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_knob = m_isOn.value() ? 1 : 0;
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(m_style.animationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_knob = value.toReal();
        update();
    });
    m_notifier = m_isOn.addNotifier([this] { followValue(); });
}

PWToggle::~PWToggle() = default;

const ToggleStyle& PWToggle::defaultStyle() {
    static const ToggleStyle style;
    return style;
}

bool PWToggle::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

QSize PWToggle::sizeHint() const {
    return QSize(int(std::lround(m_style.width)), int(std::lround(m_style.height)));
}

QRectF PWToggle::focusRingRect() const {
    return QRectF(0, 0, m_style.width, m_style.height);
}

void PWToggle::onActivated() {
    // Read now, not when the click began: the negation of what the flag holds at this moment.
    m_animateNext = true;
    m_isOn = !m_isOn.value();
    m_animateNext = false;
    PWControl::onActivated();
}

void PWToggle::accessibleToggle() {
    m_isOn = !m_isOn.value();
}

void PWToggle::followValue() {
    const qreal target = m_isOn.value() ? 1 : 0;
    m_animation->stop();
    if (m_animateNext && isVisible()) {
        m_animation->setStartValue(m_knob);
        m_animation->setEndValue(target);
        m_animation->start();
    } else {
        m_knob = target;
    }
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void PWToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    const QRectF track(0, 0, m_style.width, m_style.height);
    // The track's colour follows the knob, so it changes within the slide.
    const QColor on = m_style.onFill;
    const QColor off = m_style.offFill;
    const qreal k = std::clamp(m_knob, 0.0, 1.0);
    const QColor fill = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * k),
                                         float(off.greenF() + (on.greenF() - off.greenF()) * k),
                                         float(off.blueF() + (on.blueF() - off.blueF()) * k));
    KitPainter::fillRoundedRect(painter, track, m_style.cornerRadius, fill);
    const qreal box = m_style.knobSize + 2 * m_style.knobPadding;
    const qreal x = k * (m_style.width - box) + m_style.knobPadding;
    const QRectF knob(x, (m_style.height - m_style.knobSize) / 2, m_style.knobSize,
                      m_style.knobSize);
    QPainterPath circle;
    circle.addEllipse(knob);
    KitPainter::paintShadow(painter, circle, m_style.knobShadow.color, m_style.knobShadow.blur,
                            m_style.knobShadow.offset);
    painter.fillPath(circle, m_style.knobFill);
    painter.setOpacity(1);
    paintFocusRing(painter);
}

} // namespace penwick
