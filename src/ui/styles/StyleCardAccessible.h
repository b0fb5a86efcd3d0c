#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace penwick {

// Assistive technologies see the styles grid as a list of its cards, each one button with its
// name, sample count and channel, a hint and the actions of the screen: Duplicate and Delete, or
// Select / Deselect in selection mode. Installed once, for every StyleCardGrid.
QAccessibleInterface* styleCardGridAccessibleFactory(const QString& className, QObject* object);
void installStyleCardAccessibility();

} // namespace penwick
