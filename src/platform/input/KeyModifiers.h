#pragma once

#include <QFlags>
#include <Qt>

namespace penwick {

// The four modifiers a binding is written with. The bit values are the ones bindings were first
// written against; on this platform Command is Ctrl, Option is Alt and Control is Super (Qt's
// Meta). That mapping lives in keyModifiersToQt/keyModifiersFromQt and nowhere else.
enum class KeyModifier : quint32 {
    Shift = 0x20000,
    Control = 0x40000,
    Option = 0x80000,
    Command = 0x100000,
};
Q_DECLARE_FLAGS(KeyModifiers, KeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(KeyModifiers)

inline constexpr quint32 KeyModifierMask = 0x1E0000;

Qt::KeyboardModifiers keyModifiersToQt(KeyModifiers modifiers);
// Only Shift, Ctrl, Alt and Meta take part; keypad and group-switch flags are dropped.
KeyModifiers keyModifiersFromQt(Qt::KeyboardModifiers modifiers);

} // namespace penwick
