#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <QProperty>
#include <QPropertyNotifier>

class QVariantAnimation;

namespace penwick {

// The kit's on/off switch, 36 by 20: a pill track (dark when on, light grey when off) with a
// white knob at its trailing end when on, at its leading end when off. It shows and changes the
// caller's flag, which must outlive it. A click, Space, Return or Enter writes the negation
// and slides the knob over 0.15 s; any other write to the flag moves the knob at once.
// Assistive technologies see a switch labelled `accessibilityLabel` whose toggle action writes
// the flag directly.
class PWToggle final : public PWControl {
    Q_OBJECT
public:
    PWToggle(QProperty<bool>& isOn, const QString& accessibilityLabel,
             const ToggleStyle& style = defaultStyle(), QWidget* parent = nullptr);
    ~PWToggle() override;

    static const ToggleStyle& defaultStyle();

    bool isOn() const { return m_isOn.value(); }
    // Where the knob is drawn: 0 at the leading end, 1 at the trailing end.
    qreal knobPosition() const { return m_knob; }
    bool isAnimating() const;

    std::optional<bool> accessibleChecked() const override { return isOn(); }
    void accessibleToggle() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    QRectF focusRingRect() const override;
    qreal focusRingRadius() const override { return m_style.cornerRadius; }

private:
    void followValue();

    const ToggleStyle m_style;
    QProperty<bool>& m_isOn;
    QPropertyNotifier m_notifier;
    QVariantAnimation* m_animation = nullptr;
    qreal m_knob = 0;
    bool m_animateNext = false;
};

} // namespace penwick
