#pragma once

#include "platform/input/PWKeyCombo.h"

#include <QString>
#include <Qt>

#include <optional>

namespace penwick {

// What a key press means to the shortcut recorder, decided from the Qt key and modifiers alone:
// - a modifier key on its own (Ctrl, Shift, Caps Lock...) is ignored: it is half a combination;
// - Escape without modifiers cancels; Backspace or Delete without modifiers clears;
// - any other key needs Ctrl, Alt or Super to make a combination (Shift alone does not count),
//   except F1 to F20, which may stand alone or with Shift; a key without them is refused with a
//   beep, as is a key the key table cannot name.
// Modifiers map as everywhere in the product (KeyBinding.h): Command is Ctrl, Option is Alt,
// Control is Super; keypad keys keep their own key codes.
namespace ShortcutKeyClassifier {

struct Decision {
    enum class Kind { ignore, cancel, clear, refuse, accept };
    Kind kind = Kind::ignore;
    // The combination, for accept.
    PWKeyCombo combo;

    friend bool operator==(const Decision&, const Decision&) = default;
};

Decision classify(int qtKey, Qt::KeyboardModifiers modifiers);

// The product's key code of a Qt key, or nothing for keys the table does not know.
std::optional<int> virtualKeyForQtKey(int qtKey, Qt::KeyboardModifiers modifiers = {});

// A combination as the desktop writes it: "Alt+Space", "Ctrl+Alt+K", "Super+Shift+F5"; "?" for
// a key that has no name. Modifiers come first, in the order Super, Ctrl, Alt, Shift.
QString displayText(const PWKeyCombo& combo);

} // namespace ShortcutKeyClassifier

} // namespace penwick
