#pragma once

#include "kit/KitStyles.h"
#include "kit/PWMenuButton.h"

namespace penwick {

// The sort control of list screens: up-down arrows, the name of the current sort order and a
// chevron on a white outlined button 30 high, as wide as its content. Activating it opens the
// caller's menu of sort choices under it; the button knows nothing of sorting.
//
// Assistive technologies hear `accessibilityLabel` (also the menu's label), not the visible
// label; the identifier is "sortButton_" and the visible label in lower case with spaces as
// underscores.
class PWSortButton final : public PWMenuButton {
    Q_OBJECT
public:
    PWSortButton(const QString& label, const QString& accessibilityLabel, MenuContent menuContent,
                 const SortButtonStyle& style = defaultStyle(), QWidget* parent = nullptr);

    static const SortButtonStyle& defaultStyle();
    // "sortButton_" + the label lower-cased with every U+0020 replaced by "_".
    static QString identifierFor(const QString& label);

    const QString& label() const { return m_label; }
    void setLabel(const QString& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QString menuLabel() const override { return accessibleName(); }
    MenuContent menuContent() override { return m_menuContent; }
    void paintEvent(QPaintEvent* event) override;
    qreal focusRingRadius() const override { return m_style.cornerRadius; }

private:
    const SortButtonStyle m_style;
    QString m_label;
    MenuContent m_menuContent;
};

} // namespace penwick
