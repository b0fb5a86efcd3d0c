#pragma once

#include "kit/KitStyles.h"
#include "kit/PWMenuButton.h"

namespace penwick {

// A square, white, outlined button with one icon that opens the caller's menu under itself. The
// accessibility label names both the button and the menu.
class PWIconMenuButton : public PWMenuButton {
    Q_OBJECT
public:
    PWIconMenuButton(const QString& accessibilityLabel, MenuContent menuContent,
                     const IconButtonStyle& style, QWidget* parent = nullptr);

    const IconButtonStyle& style() const { return m_style; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QString menuLabel() const override { return accessibleName(); }
    MenuContent menuContent() override { return m_menuContent; }
    void paintEvent(QPaintEvent* event) override;
    qreal focusRingRadius() const override { return m_style.cornerRadius; }

private:
    const IconButtonStyle m_style;
    MenuContent m_menuContent;
};

// The filter button of list screens: horizontal sliders, 30 square. Identifier
// "filterIconButton".
class PWFilterIconButton final : public PWIconMenuButton {
    Q_OBJECT
public:
    PWFilterIconButton(const QString& accessibilityLabel, MenuContent menuContent,
                       QWidget* parent = nullptr);

    static const IconButtonStyle& defaultStyle();
};

// The button of further actions: an ellipsis in a square of the caller's size. Identifier
// "actionsIconButton".
class PWActionsIconButton final : public PWIconMenuButton {
    Q_OBJECT
public:
    PWActionsIconButton(const QString& accessibilityLabel, qreal size, qreal iconSize,
                        qreal cornerRadius, MenuContent menuContent, QWidget* parent = nullptr);

    static IconButtonStyle styleFor(qreal size, qreal iconSize, qreal cornerRadius);
};

} // namespace penwick
