#include "kit/PWMenuButton.h"

namespace penwick {

PWMenuButton::PWMenuButton(QWidget* parent) : PWControl(parent) {}

PWContextMenuPanel& PWMenuButton::menuPanel() const {
    return m_panel ? *m_panel : PWContextMenuPanel::shared();
}

QRect PWMenuButton::screenRect() const {
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

void PWMenuButton::openMenu() {
    if (!isVisible())
        return;
    menuPanel().show(menuLabel(), screenRect(), menuContent());
}

void PWMenuButton::onActivated() {
    const QPointer<PWMenuButton> self(this);
    openMenu();
    if (self)
        PWControl::onActivated();
}

} // namespace penwick
