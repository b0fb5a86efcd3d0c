#pragma once

#include "kit/KitStyles.h"
#include "kit/PWControl.h"

#include <functional>

namespace penwick {

// The dark creation pill at the trailing end of a list screen's utility bar: a white plus and
// `label` on a near-black rounded rectangle 31 high. The whole pill, padding included, takes
// clicks. Identifier "utilityBar_button_" + the label lower-cased without spaces.
class PWNewItemButton final : public PWControl {
    Q_OBJECT
public:
    PWNewItemButton(const QString& label, std::function<void()> action,
                    const NewItemButtonStyle& style = defaultStyle(), QWidget* parent = nullptr);

    static const NewItemButtonStyle& defaultStyle();
    static QString identifierFor(const QString& label);

    const QString& label() const { return m_label; }
    QString accessibleText() const override { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void onActivated() override;
    qreal focusRingRadius() const override { return m_style.cornerRadius; }

private:
    const NewItemButtonStyle m_style;
    QString m_label;
    std::function<void()> m_action;
};

} // namespace penwick
