#pragma once

#include <QList>

class QWidget;

// The application's keyboard use, in one place for every screen:
//
// - whether the user works with the keyboard (the last press was a key, not the mouse), which
//   decides whether focus rings show, so mouse-only use never leaves a ring behind;
// - a focus ring on the focused button (or combo box, slider) that draws none of its own, while
//   the keyboard is in use; the kit's controls and the painted grids draw theirs themselves;
// - Return and Enter press a focused push or tool button as Space does (outside a dialog Qt's
//   buttons take Space only), leaving a dialog's default-button handling as it is;
// - Tab and Shift+Tab in the order the screen shows: top to bottom, leading to trailing, group
//   by group, whatever order the widgets were made or remade in. The chain is put in that order
//   as each Tab arrives, so layers that keep Tab inside themselves follow it too.
//
// Main thread only.
namespace penwick::KeyboardFocus {

// Installs all of the above for the application; again, it only puts its accessibility handler
// back over one installed in its place since, which then gets what it passes on.
void install();

bool keyboardInUse();

// A widget that shows the keyboard's place itself (a grid of painted cards, a text field) gets no
// shared ring.
void setDrawsOwnFocusRing(QWidget& widget);
// The corner radius of the shared ring on `widget`, to follow its rounded shape.
void setFocusRingRadius(QWidget& widget, qreal radius);

// Tab reaches `group` after its siblings, wherever it is drawn: the editor's formatting toolbar
// after the text it formats, so the text comes right after the fields above both.
void setTabOrderLast(QWidget& group);

// The widgets Tab visits inside `scope`, in the order of the screen.
QList<QWidget*> tabStops(QWidget& scope);
// Puts the focus chain of `window` in the order of tabStops().
void orderTabChain(QWidget& window);

// The control the keyboard is on outside the focus (a row of a menu, which never takes the
// focus), while there is one: the element with the focus for assistive technologies then,
// rather than the focus widget under the menu.
QWidget* keyboardPlaceElsewhere();
void setKeyboardPlaceElsewhere(QWidget* control, bool on);

// Tells assistive technologies where the keyboard focus is now: the focus widget, or the item in
// it that has the focus (a card of a grid). For a place the focus comes back to without moving,
// as when a menu over it closes.
void announceFocus();

} // namespace penwick::KeyboardFocus
