#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <functional>

namespace penwick {

enum class PWButtonStyle { primary, secondary };

// A labelled button: white text on a dark rounded rectangle (primary, the confirming action) or
// dark text on white with a hairline border (secondary, beside it). The label is shown as
// passed. A disabled button is drawn whole at 40 % opacity, takes no focus and ignores clicks
// and keys; `action` runs on a click or an activation key.
class PWButton final : public PWControl {
    Q_OBJECT
public:
    PWButton(const QString& label, PWButtonStyle style, bool disabled, std::function<void()> action,
             const ButtonStyle& look = defaultStyle(), QWidget* parent = nullptr);

    static const ButtonStyle& defaultStyle();

    const QString& label() const { return m_label; }
    PWButtonStyle buttonStyle() const { return m_buttonStyle; }
    bool isDisabled() const { return !isEnabled(); }
    void setDisabled(bool disabled) { setEnabled(!disabled); }

    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    qreal focusRingRadius() const override { return m_look.cornerRadius; }
    void changeEvent(QEvent* event) override;

private:
    const ButtonStyle m_look;
    QString m_label;
    PWButtonStyle m_buttonStyle;
    std::function<void()> m_action;
};

// A round button with a cross that closes a screen or an overlay; assistive technologies hear
// `accessibilityLabel`.
class PWCloseButton final : public PWControl {
    Q_OBJECT
public:
    PWCloseButton(std::function<void()> action, const QString& accessibilityLabel,
                  const QColor& fillColor, const QColor& iconColor,
                  const CloseButtonStyle& style = defaultStyle(), QWidget* parent = nullptr);

    static const CloseButtonStyle& defaultStyle();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    qreal focusRingRadius() const override { return m_style.diameter / 2; }

private:
    const CloseButtonStyle m_style;
    QColor m_fill;
    QColor m_icon;
    std::function<void()> m_action;
};

// The back control: a left chevron beside `label` (text look), or the chevron alone on a small
// outlined tile (square look). Either way assistive technologies hear `label`; the identifier
// is "button_back".
class PWBackButton final : public PWControl {
    Q_OBJECT
public:
    enum class Style { text, square };

    PWBackButton(const QString& label, Style style, std::function<void()> action,
                 const BackButtonStyle& look = defaultStyle(), QWidget* parent = nullptr);

    static const BackButtonStyle& defaultStyle();

    const QString& label() const { return m_label; }
    Style backStyle() const { return m_backStyle; }

    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    qreal focusRingRadius() const override;

private:
    const BackButtonStyle m_look;
    QString m_label;
    Style m_backStyle;
    std::function<void()> m_action;
};

} // namespace penwick
