#pragma once

#include "kit/PWContextMenuPanel.h"
#include "kit/PWControl.h"

#include <QPointer>
#include <QRect>

namespace penwick {

// A control that opens a menu in the menu panel directly under itself when activated. The
// anchor is the control's rectangle on the screen at that moment, taken from the control's own
// position, so the menu follows the control wherever its window has moved or it has moved
// inside the window.
//
// The button keeps no open or closed state: every activation asks the panel for the menu. A
// press on the button while its menu is up closes that menu (an outside press), and the click
// then opens it afresh.
class PWMenuButton : public PWControl {
    Q_OBJECT
public:
    explicit PWMenuButton(QWidget* parent = nullptr);

    // The panel menus open in; PWContextMenuPanel::shared() unless set.
    void setMenuPanel(PWContextMenuPanel* panel) { m_panel = panel; }
    PWContextMenuPanel& menuPanel() const;

    // The control's rectangle on the screen now.
    QRect screenRect() const;

    // Opens the menu under the control; nothing while the control is not shown.
    void openMenu();

protected:
    // The label assistive technologies give the menu.
    virtual QString menuLabel() const = 0;
    virtual MenuContent menuContent() = 0;

    void onActivated() override;

private:
    QPointer<PWContextMenuPanel> m_panel;
};

} // namespace penwick
