#include "platform/input/VirtualKeys.h"

#include <QHash>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>

namespace penwick {

size_t qHash(const KeyChord& chord, size_t seed) noexcept {
    return qHashMulti(seed, chord.virtualKey, chord.modifiers.toInt(), chord.anyModifiers);
}

namespace {

struct KeyRow {
    int virtualKey;
    quint32 keysym;
};

// Keysym values are those of the X11 protocol (keysymdef). Modifier keys follow the platform
// mapping: the Command keys are the Ctrl keys, Option the Alt keys, Control the Super keys.
constexpr std::array<KeyRow, 113> kKeys{{
    {VirtualKey::A, 'a'},
    {VirtualKey::S, 's'},
    {VirtualKey::D, 'd'},
    {VirtualKey::F, 'f'},
    {VirtualKey::H, 'h'},
    {VirtualKey::G, 'g'},
    {VirtualKey::Z, 'z'},
    {VirtualKey::X, 'x'},
    {VirtualKey::C, 'c'},
    {VirtualKey::V, 'v'},
    {VirtualKey::IsoSection, '<'},
    {VirtualKey::B, 'b'},
    {VirtualKey::Q, 'q'},
    {VirtualKey::W, 'w'},
    {VirtualKey::E, 'e'},
    {VirtualKey::R, 'r'},
    {VirtualKey::Y, 'y'},
    {VirtualKey::T, 't'},
    {VirtualKey::Digit1, '1'},
    {VirtualKey::Digit2, '2'},
    {VirtualKey::Digit3, '3'},
    {VirtualKey::Digit4, '4'},
    {VirtualKey::Digit6, '6'},
    {VirtualKey::Digit5, '5'},
    {VirtualKey::Equal, '='},
    {VirtualKey::Digit9, '9'},
    {VirtualKey::Digit7, '7'},
    {VirtualKey::Minus, '-'},
    {VirtualKey::Digit8, '8'},
    {VirtualKey::Digit0, '0'},
    {VirtualKey::RightBracket, ']'},
    {VirtualKey::O, 'o'},
    {VirtualKey::U, 'u'},
    {VirtualKey::LeftBracket, '['},
    {VirtualKey::I, 'i'},
    {VirtualKey::P, 'p'},
    {VirtualKey::Return, 0xff0d},
    {VirtualKey::L, 'l'},
    {VirtualKey::J, 'j'},
    {VirtualKey::Quote, '\''},
    {VirtualKey::K, 'k'},
    {VirtualKey::Semicolon, ';'},
    {VirtualKey::Backslash, '\\'},
    {VirtualKey::Comma, ','},
    {VirtualKey::Slash, '/'},
    {VirtualKey::N, 'n'},
    {VirtualKey::M, 'm'},
    {VirtualKey::Period, '.'},
    {VirtualKey::Tab, 0xff09},
    {VirtualKey::Space, ' '},
    {VirtualKey::Grave, '`'},
    {VirtualKey::Delete, 0xff08},       // BackSpace
    {VirtualKey::Escape, 0xff1b},       // Escape
    {VirtualKey::RightCommand, 0xffe4}, // Control_R
    {VirtualKey::Command, 0xffe3},      // Control_L
    {VirtualKey::Shift, 0xffe1},        // Shift_L
    {VirtualKey::CapsLock, 0xffe5},     // Caps_Lock
    {VirtualKey::Option, 0xffe9},       // Alt_L
    {VirtualKey::Control, 0xffeb},      // Super_L
    {VirtualKey::RightShift, 0xffe2},   // Shift_R
    {VirtualKey::RightOption, 0xffea},  // Alt_R
    {VirtualKey::RightControl, 0xffec}, // Super_R
    {VirtualKey::F17, 0xffce},
    {VirtualKey::KeypadDecimal, 0xffae},
    {VirtualKey::KeypadMultiply, 0xffaa},
    {VirtualKey::KeypadPlus, 0xffab},
    {VirtualKey::KeypadDivide, 0xffaf},
    {VirtualKey::KeypadEnter, 0xff8d},
    {VirtualKey::KeypadMinus, 0xffad},
    {VirtualKey::F18, 0xffcf},
    {VirtualKey::F19, 0xffd0},
    {VirtualKey::KeypadEquals, 0xffbd},
    {VirtualKey::Keypad0, 0xffb0},
    {VirtualKey::Keypad1, 0xffb1},
    {VirtualKey::Keypad2, 0xffb2},
    {VirtualKey::Keypad3, 0xffb3},
    {VirtualKey::Keypad4, 0xffb4},
    {VirtualKey::Keypad5, 0xffb5},
    {VirtualKey::Keypad6, 0xffb6},
    {VirtualKey::Keypad7, 0xffb7},
    {VirtualKey::F20, 0xffd1},
    {VirtualKey::Keypad8, 0xffb8},
    {VirtualKey::Keypad9, 0xffb9},
    {VirtualKey::F5, 0xffc2},
    {VirtualKey::F6, 0xffc3},
    {VirtualKey::F7, 0xffc4},
    {VirtualKey::F3, 0xffc0},
    {VirtualKey::F8, 0xffc5},
    {VirtualKey::F9, 0xffc6},
    {VirtualKey::F11, 0xffc8},
    {VirtualKey::F13, 0xffca},
    {VirtualKey::F16, 0xffcd},
    {VirtualKey::F14, 0xffcb},
    {VirtualKey::F10, 0xffc7},
    {VirtualKey::F12, 0xffc9},
    {VirtualKey::F15, 0xffcc},
    {VirtualKey::Help, 0xff63}, // Insert
    {VirtualKey::Home, 0xff50},
    {VirtualKey::PageUp, 0xff55},
    {VirtualKey::ForwardDelete, 0xffff}, // Delete
    {VirtualKey::F4, 0xffc1},
    {VirtualKey::End, 0xff57},
    {VirtualKey::F2, 0xffbf},
    {VirtualKey::PageDown, 0xff56},
    {VirtualKey::F1, 0xffbe},
    {VirtualKey::LeftArrow, 0xff51},
    {VirtualKey::RightArrow, 0xff53},
    {VirtualKey::DownArrow, 0xff54},
    {VirtualKey::UpArrow, 0xff52},
    // Second keysyms for the same keys: what the key reports with Shift or on a keypad with Num
    // Lock off, so a key is recognised whichever level the layout reports first.
    {VirtualKey::Tab, 0xfe20},         // ISO_Left_Tab
    {VirtualKey::Return, 0xff0a},      // Linefeed: a new line as typing tools type it
    {VirtualKey::Option, 0xffe7},      // Meta_L
    {VirtualKey::RightOption, 0xfe03}, // ISO_Level3_Shift (AltGr)
}};

// The US layout's shifted symbols, for the way from a keysym back to its key.
constexpr std::array<std::pair<char, char>, 21> kShifted{{
    {'!', '1'},  {'@', '2'}, {'#', '3'},  {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'},
    {'*', '8'},  {'(', '9'}, {')', '0'},  {'_', '-'}, {'+', '='}, {'{', '['}, {'}', ']'},
    {'|', '\\'}, {':', ';'}, {'"', '\''}, {'<', ','}, {'>', '.'}, {'?', '/'}, {'~', '`'},
}};

} // namespace

namespace KeyTable {

std::optional<quint32> keysymForVirtualKey(int virtualKey) {
    for (const KeyRow& row : kKeys) {
        if (row.virtualKey == virtualKey)
            return row.keysym;
    }
    return std::nullopt;
}

std::optional<int> virtualKeyForKeysym(quint32 keysym) {
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const auto& [shifted, plain] : kShifted) {
        // '<' is both the ISO key's own symbol and Shift+comma; the ISO key keeps it.
        if (keysym == quint32(shifted) && shifted != '<')
            keysym = quint32(plain);
    }
    for (const KeyRow& row : kKeys) {
        if (row.keysym == keysym)
            return row.virtualKey;
    }
    return std::nullopt;
}

std::optional<QChar> characterForVirtualKey(int virtualKey) {
    const auto keysym = keysymForVirtualKey(virtualKey);
    if (!keysym)
        return std::nullopt;
    if (*keysym >= 0x20 && *keysym <= 0x7e)
        return QChar(char16_t(*keysym));
    if (*keysym >= 0xffb0 && *keysym <= 0xffb9)
        return QChar(char16_t('0' + (*keysym - 0xffb0)));
    return std::nullopt;
}

quint16 x11Mask(InputModifiers modifiers) {
    quint16 mask = 0;
    if (modifiers & InputModifier::Shift)
        mask |= X11Mask::Shift;
    if (modifiers & InputModifier::Command)
        mask |= X11Mask::Control;
    if (modifiers & InputModifier::Option)
        mask |= X11Mask::Mod1;
    if (modifiers & InputModifier::Control)
        mask |= X11Mask::Mod4;
    return mask;
}

InputModifiers modifiersFromX11Mask(quint16 mask) {
    InputModifiers modifiers;
    if (mask & X11Mask::Shift)
        modifiers |= InputModifier::Shift;
    if (mask & X11Mask::Control)
        modifiers |= InputModifier::Command;
    if (mask & X11Mask::Mod1)
        modifiers |= InputModifier::Option;
    if (mask & X11Mask::Mod4)
        modifiers |= InputModifier::Control;
    return modifiers;
}

bool isModifierKeysym(quint32 keysym) {
    return IsModifierKey(keysym);
}

std::optional<InputModifier> modifierForKeysym(quint32 keysym) {
    switch (keysym) {
    case 0xffe1: // Shift_L
    case 0xffe2: // Shift_R
        return InputModifier::Shift;
    case 0xffe3: // Control_L
    case 0xffe4: // Control_R
        return InputModifier::Command;
    case 0xffe9: // Alt_L
    case 0xffea: // Alt_R
    case 0xffe7: // Meta_L
    case 0xffe8: // Meta_R
        return InputModifier::Option;
    case 0xffeb: // Super_L
    case 0xffec: // Super_R
        return InputModifier::Control;
    default:
        return std::nullopt;
    }
}

} // namespace KeyTable

} // namespace penwick
