#include "kit/ShortcutKeyClassifier.h"

#include "platform/input/KeyModifiers.h"
#include "platform/input/VirtualKeys.h"

#include <QHash>
#include <QKeySequence>
#include <QStringList>

namespace penwick::ShortcutKeyClassifier {

namespace {

bool isModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// Keys outside Latin-1, whose Qt codes are not X keysyms.
const QHash<int, int>& specialKeys() {
    static const QHash<int, int> table = {
        {Qt::Key_Escape, VirtualKey::Escape},
        {Qt::Key_Tab, VirtualKey::Tab},
        {Qt::Key_Backtab, VirtualKey::Tab},
        {Qt::Key_Backspace, VirtualKey::Delete},
        {Qt::Key_Return, VirtualKey::Return},
        {Qt::Key_Enter, VirtualKey::KeypadEnter},
        {Qt::Key_Insert, VirtualKey::Help},
        {Qt::Key_Delete, VirtualKey::ForwardDelete},
        {Qt::Key_Home, VirtualKey::Home},
        {Qt::Key_End, VirtualKey::End},
        {Qt::Key_Left, VirtualKey::LeftArrow},
        {Qt::Key_Up, VirtualKey::UpArrow},
        {Qt::Key_Right, VirtualKey::RightArrow},
        {Qt::Key_Down, VirtualKey::DownArrow},
        {Qt::Key_PageUp, VirtualKey::PageUp},
        {Qt::Key_PageDown, VirtualKey::PageDown},
        {Qt::Key_F1, VirtualKey::F1},
        {Qt::Key_F2, VirtualKey::F2},
        {Qt::Key_F3, VirtualKey::F3},
        {Qt::Key_F4, VirtualKey::F4},
        {Qt::Key_F5, VirtualKey::F5},
        {Qt::Key_F6, VirtualKey::F6},
        {Qt::Key_F7, VirtualKey::F7},
        {Qt::Key_F8, VirtualKey::F8},
        {Qt::Key_F9, VirtualKey::F9},
        {Qt::Key_F10, VirtualKey::F10},
        {Qt::Key_F11, VirtualKey::F11},
        {Qt::Key_F12, VirtualKey::F12},
        {Qt::Key_F13, VirtualKey::F13},
        {Qt::Key_F14, VirtualKey::F14},
        {Qt::Key_F15, VirtualKey::F15},
        {Qt::Key_F16, VirtualKey::F16},
        {Qt::Key_F17, VirtualKey::F17},
        {Qt::Key_F18, VirtualKey::F18},
        {Qt::Key_F19, VirtualKey::F19},
        {Qt::Key_F20, VirtualKey::F20},
    };
    return table;
}

// Keys of the numeric keypad, which Qt reports as the main keys with the keypad flag.
const QHash<int, int>& keypadKeys() {
    static const QHash<int, int> table = {
        {Qt::Key_0, VirtualKey::Keypad0},
        {Qt::Key_1, VirtualKey::Keypad1},
        {Qt::Key_2, VirtualKey::Keypad2},
        {Qt::Key_3, VirtualKey::Keypad3},
        {Qt::Key_4, VirtualKey::Keypad4},
        {Qt::Key_5, VirtualKey::Keypad5},
        {Qt::Key_6, VirtualKey::Keypad6},
        {Qt::Key_7, VirtualKey::Keypad7},
        {Qt::Key_8, VirtualKey::Keypad8},
        {Qt::Key_9, VirtualKey::Keypad9},
        {Qt::Key_Period, VirtualKey::KeypadDecimal},
        {Qt::Key_Asterisk, VirtualKey::KeypadMultiply},
        {Qt::Key_Plus, VirtualKey::KeypadPlus},
        {Qt::Key_Minus, VirtualKey::KeypadMinus},
        {Qt::Key_Slash, VirtualKey::KeypadDivide},
        {Qt::Key_Equal, VirtualKey::KeypadEquals},
        {Qt::Key_Enter, VirtualKey::KeypadEnter},
    };
    return table;
}

bool isFunctionKey(int virtualKey) {
    const auto row = PWKeyCombo::specialKeyIndex(virtualKey);
    return row && *row >= 14 && *row <= 33;
}

InputModifiers inputModifiers(KeyModifiers modifiers) {
    // The two flag types share their bit values.
    return InputModifiers::fromInt(modifiers.toInt());
}

} // namespace

std::optional<int> virtualKeyForQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        const auto keypad = keypadKeys().constFind(qtKey);
        if (keypad != keypadKeys().cend())
            return *keypad;
    }
    const auto special = specialKeys().constFind(qtKey);
    if (special != specialKeys().cend())
        return *special;
    // Printable Latin-1 keys have the same code in Qt and as X keysyms (letters upper case).
    if (qtKey >= 0x20 && qtKey <= 0xff)
        return KeyTable::virtualKeyForKeysym(quint32(qtKey));
    return std::nullopt;
}

Decision classify(int qtKey, Qt::KeyboardModifiers modifiers) {
    using Kind = Decision::Kind;
    if (isModifierKey(qtKey))
        return {Kind::ignore, {}};
    const KeyModifiers held = keyModifiersFromQt(modifiers);
    const std::optional<int> virtualKey = virtualKeyForQtKey(qtKey, modifiers);
    if (held == KeyModifiers()) {
        if (virtualKey == VirtualKey::Escape)
            return {Kind::cancel, {}};
        if (virtualKey == VirtualKey::Delete || virtualKey == VirtualKey::ForwardDelete)
            return {Kind::clear, {}};
    }
    if (!virtualKey)
        return {Kind::refuse, {}};
    const KeyModifiers real =
        held & (KeyModifier::Command | KeyModifier::Option | KeyModifier::Control);
    if (!isFunctionKey(*virtualKey) && real == KeyModifiers())
        return {Kind::refuse, {}};
    return {Kind::accept,
            PWKeyCombo{*virtualKey, PWKeyCombo::carbonModifiersFrom(inputModifiers(held))}};
}

QString displayText(const PWKeyCombo& combo) {
    return combo.linuxText();
}

} // namespace penwick::ShortcutKeyClassifier
