#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace penwick {

// What a global hotkey does. The raw values are the keys of the stored bindings.
enum class PWHotkeyAction {
    toggleHelperWick, // opens or closes the helper panel
};

namespace PWHotkeyActions {

// Every action, in declaration order.
QList<PWHotkeyAction> allCases();
QString rawValue(PWHotkeyAction action);
std::optional<PWHotkeyAction> fromRawValue(const QString& raw);
// The tag of the menu item that shows the action's combination.
int menuTag(PWHotkeyAction action);

} // namespace PWHotkeyActions

} // namespace penwick
