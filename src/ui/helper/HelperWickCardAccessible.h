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

} // namespace penwick
