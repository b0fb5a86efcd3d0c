#pragma once

#include <QFlags>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace penwick {

// Keys are named by the virtual key codes the product has always stored and compared (positions
// on the ANSI keyboard: 0 is A, 49 is Space, 51 is Delete). The X11 backends translate them
// through the one table in VirtualKeys.cpp; nothing else knows X keysyms.
namespace VirtualKey {
inline constexpr int A = 0;
inline constexpr int S = 1;
inline constexpr int D = 2;
inline constexpr int F = 3;
inline constexpr int H = 4;
inline constexpr int G = 5;
inline constexpr int Z = 6;
inline constexpr int X = 7;
inline constexpr int C = 8;
inline constexpr int V = 9;
inline constexpr int IsoSection = 10;
inline constexpr int B = 11;
inline constexpr int Q = 12;
inline constexpr int W = 13;
inline constexpr int E = 14;
inline constexpr int R = 15;
inline constexpr int Y = 16;
inline constexpr int T = 17;
inline constexpr int Digit1 = 18;
inline constexpr int Digit2 = 19;
inline constexpr int Digit3 = 20;
inline constexpr int Digit4 = 21;
inline constexpr int Digit6 = 22;
inline constexpr int Digit5 = 23;
inline constexpr int Equal = 24;
inline constexpr int Digit9 = 25;
inline constexpr int Digit7 = 26;
inline constexpr int Minus = 27;
inline constexpr int Digit8 = 28;
inline constexpr int Digit0 = 29;
inline constexpr int RightBracket = 30;
inline constexpr int O = 31;
inline constexpr int U = 32;
inline constexpr int LeftBracket = 33;
inline constexpr int I = 34;
inline constexpr int P = 35;
inline constexpr int Return = 36;
inline constexpr int L = 37;
inline constexpr int J = 38;
inline constexpr int Quote = 39;
inline constexpr int K = 40;
inline constexpr int Semicolon = 41;
inline constexpr int Backslash = 42;
inline constexpr int Comma = 43;
inline constexpr int Slash = 44;
inline constexpr int N = 45;
inline constexpr int M = 46;
inline constexpr int Period = 47;
inline constexpr int Tab = 48;
inline constexpr int Space = 49;
inline constexpr int Grave = 50;
inline constexpr int Delete = 51; // backspace
inline constexpr int Escape = 53;
inline constexpr int RightCommand = 54;
inline constexpr int Command = 55;
inline constexpr int Shift = 56;
inline constexpr int CapsLock = 57;
inline constexpr int Option = 58;
inline constexpr int Control = 59;
inline constexpr int RightShift = 60;
inline constexpr int RightOption = 61;
inline constexpr int RightControl = 62;
inline constexpr int F17 = 64;
inline constexpr int KeypadDecimal = 65;
inline constexpr int KeypadMultiply = 67;
inline constexpr int KeypadPlus = 69;
inline constexpr int KeypadDivide = 75;
inline constexpr int KeypadEnter = 76;
inline constexpr int KeypadMinus = 78;
inline constexpr int F18 = 79;
inline constexpr int F19 = 80;
inline constexpr int KeypadEquals = 81;
inline constexpr int Keypad0 = 82;
inline constexpr int Keypad1 = 83;
inline constexpr int Keypad2 = 84;
inline constexpr int Keypad3 = 85;
inline constexpr int Keypad4 = 86;
inline constexpr int Keypad5 = 87;
inline constexpr int Keypad6 = 88;
inline constexpr int Keypad7 = 89;
inline constexpr int F20 = 90;
inline constexpr int Keypad8 = 91;
inline constexpr int Keypad9 = 92;
inline constexpr int F5 = 96;
inline constexpr int F6 = 97;
inline constexpr int F7 = 98;
inline constexpr int F3 = 99;
inline constexpr int F8 = 100;
inline constexpr int F9 = 101;
inline constexpr int F11 = 103;
inline constexpr int F13 = 105;
inline constexpr int F16 = 106;
inline constexpr int F14 = 107;
inline constexpr int F10 = 109;
inline constexpr int F12 = 111;
inline constexpr int F15 = 113;
inline constexpr int Help = 114; // Insert on PC keyboards
inline constexpr int Home = 115;
inline constexpr int PageUp = 116;
inline constexpr int ForwardDelete = 117;
inline constexpr int F4 = 118;
inline constexpr int End = 119;
inline constexpr int F2 = 120;
inline constexpr int PageDown = 121;
inline constexpr int F1 = 122;
inline constexpr int LeftArrow = 123;
inline constexpr int RightArrow = 124;
inline constexpr int DownArrow = 125;
inline constexpr int UpArrow = 126;
} // namespace VirtualKey

// The modifier flags of a key event, with the bit values the product's events always carried.
// On this platform Command is Ctrl, Option is Alt and Control is Super, as in the editor's key
// bindings; the masks below are the only place that says so for X11.
enum class InputModifier : quint32 {
    Shift = 0x20000,
    Control = 0x40000,
    Option = 0x80000,
    Command = 0x100000,
};
Q_DECLARE_FLAGS(InputModifiers, InputModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(InputModifiers)

inline constexpr quint32 InputModifierMask = 0x1E0000;

// A key with the modifiers held for it. `anyModifiers` stands for the key whatever is held: a
// grab of it takes the key alone and with every combination of modifiers.
struct KeyChord {
    int virtualKey = -1;
    InputModifiers modifiers;
    bool anyModifiers = false;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

size_t qHash(const KeyChord& chord, size_t seed = 0) noexcept;

// X11 core modifier masks (the state field of key events).
namespace X11Mask {
inline constexpr quint16 Shift = 1 << 0;
inline constexpr quint16 Lock = 1 << 1;
inline constexpr quint16 Control = 1 << 2;
inline constexpr quint16 Mod1 = 1 << 3; // Alt
inline constexpr quint16 Mod2 = 1 << 4; // Num Lock on common layouts
inline constexpr quint16 Mod3 = 1 << 5;
inline constexpr quint16 Mod4 = 1 << 6; // Super
inline constexpr quint16 Mod5 = 1 << 7; // AltGr (ISO_Level3_Shift)
inline constexpr quint16 AnyModifier = 1 << 15;
} // namespace X11Mask

namespace KeyTable {

// The X keysym a virtual key stands for, as the key types without modifiers on a US layout
// (letters lower case); nothing for codes the table does not know.
std::optional<quint32> keysymForVirtualKey(int virtualKey);
// The virtual key of a keysym, upper-case letters and the shifted symbols of the US layout
// included ("A" and "!" give the keys of "a" and "1"); nothing for a keysym the table lacks.
std::optional<int> virtualKeyForKeysym(quint32 keysym);
// The character a virtual key types without modifiers, for keys that type one.
std::optional<QChar> characterForVirtualKey(int virtualKey);

// Shift, Command (Ctrl), Option (Alt) and Control (Super) as X11 state bits, and back. The way
// back ignores Lock, Num Lock, AltGr and the button bits.
quint16 x11Mask(InputModifiers modifiers);
InputModifiers modifiersFromX11Mask(quint16 mask);

// The modifier a modifier key's keysym holds down, if it is one of the four.
std::optional<InputModifier> modifierForKeysym(quint32 keysym);
// Modifier and lock keys: their presses change what other keys type and are no keys of their
// own (Shift, Control, Caps Lock, Alt, Super, Hyper, AltGr, Num Lock).
bool isModifierKeysym(quint32 keysym);

} // namespace KeyTable

} // namespace penwick
