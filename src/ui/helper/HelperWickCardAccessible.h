#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace penwick {

// Assistive technologies see each card strip of the helper panel as a list of its cards, each one
// button with the card's name and description, selected and focused while it holds the keyboard
// selection, whose default action does what a click does. Installed once, for every strip.
QAccessibleInterface* helperWickCardStripAccessibleFactory(const QString& className,
                                                           QObject* object);
void installHelperWickCardAccessibility();
// Drops the interface a screen reader's bridge had made for `strip` while it was still being
// built (the toolkit's plain list view's, whose items say they show on a hidden panel): the
// next question makes the strip's own.
void forgetEarlyCardStripAccessible(QObject* strip);

} // namespace penwick
