#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <optional>

class QVariantAnimation;

namespace penwick {

// The busy mark: a three-quarter ring, opaque in `color` where it starts at 12 o'clock and
// fading to transparent where it ends at 9 o'clock, turning clockwise once a second from the
// moment it is first shown, with no easing. The ring is centred on the circle inscribed in a
// `size` square; half its line lies outside, so the widget is `size` + `lineWidth` wide.
class PWSpinnerView final : public PWControl {
    Q_OBJECT
public:
    PWSpinnerView(const QColor& color, qreal size, qreal lineWidth,
                  const SpinnerStyle& style = SpinnerStyle(), QWidget* parent = nullptr);
    ~PWSpinnerView() override;

    // The turn so far, in degrees clockwise (0 until first shown).
    qreal angle() const;
    bool isRotating() const { return m_rotating; }
    // Draws the spinner still at `degrees` and stops its turning, for pictures that must not
    // move (the kit gallery's reference pictures); nothing returns to turning.
    void setStillAngle(std::optional<qreal> degrees);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const SpinnerStyle m_style;
    QColor m_color;
    qreal m_size;
    qreal m_lineWidth;
    bool m_rotating = false;
    std::optional<qreal> m_still;
    QVariantAnimation* m_turn = nullptr;
};

// The done mark: a pale green disc with a thin green outline and a green check mark half its
// size. A decoration: assistive technologies pass over it.
class PWSuccessIndicator final : public PWControl {
    Q_OBJECT
public:
    explicit PWSuccessIndicator(qreal size, const SuccessIndicatorStyle& style = defaultStyle(),
                                QWidget* parent = nullptr);

    static const SuccessIndicatorStyle& defaultStyle();
    qreal checkmarkSize() const { return m_size * m_style.checkmarkScale; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SuccessIndicatorStyle m_style;
    qreal m_size;
};

} // namespace penwick
