#pragma once

#include "platform/input/VirtualKeys.h"

#include <QByteArray>
#include <QKeySequence>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace penwick {

// A hotkey's key and modifiers as the bindings store them: the virtual key code (49 is Space)
// and a modifier mask of command 256, shift 512, option 2048 and control 4096, added together.
// On this platform Command is Ctrl, Option is Alt and Control is Super.
struct PWKeyCombo {
    qint64 carbonKeyCode = 0;
    qint64 carbonModifiers = 0;

    static constexpr qint64 Command = 256;
    static constexpr qint64 Shift = 512;
    static constexpr qint64 Option = 2048;
    static constexpr qint64 Control = 4096;

    // Option+Space, the helper panel's combination unless the user chose another.
    static PWKeyCombo defaultCombo() { return {49, Option}; }

    // {"carbonKeyCode":49,"carbonModifiers":2048}: exactly these two keys.
    QByteArray toJson() const;
    // Both keys must be there as integers; anything else gives nothing.
    static std::optional<PWKeyCombo> fromJson(const QByteArray& json);

    // Key code in 0...65535 and a mask that fits 32 unsigned bits.
    bool isValid() const;
    // The chord the global grab takes.
    KeyChord chord() const;
    // What shows the combination beside a menu item; empty when the key has no Qt key.
    QKeySequence keySequence() const;
    // "⌥Space": the modifier symbols, then the special key's symbol or the key's character in
    // upper case, or "?" when the key types none.
    QString displayString() const;
    // As the desktop writes it: "Alt+Space", "Ctrl+Alt+K", "Super+Shift+F5"; "?" for a key that
    // has no name. Modifiers come first, in the order Super, Ctrl, Alt, Shift.
    QString linuxText() const;

    // Modifier flags (InputModifiers, the event flag values) to the mask and back; each bit
    // present maps to its partner, other bits are ignored.
    static qint64 carbonModifiersFrom(InputModifiers flags);
    static InputModifiers modifierFlagsFromCarbon(qint64 carbonMask);
    // "⌃⌥⇧⌘" for the flags present, in that order, no separator.
    static QString modifierSymbols(InputModifiers flags);

    // The special-key table: its row for a key code, the row's symbol and key equivalent.
    static std::optional<int> specialKeyIndex(qint64 keyCode);
    static QString specialKeySymbol(int index);
    static QChar specialKeyEquivalent(int index);
    // The character the key types without modifiers, or nothing.
    static std::optional<QString> keyCharacter(qint64 keyCode);

    friend bool operator==(const PWKeyCombo&, const PWKeyCombo&) = default;
};

size_t qHash(const PWKeyCombo& combo, size_t seed = 0) noexcept;

} // namespace penwick
