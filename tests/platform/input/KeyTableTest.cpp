#include "platform/input/VirtualKeys.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

struct KeyCase {
    int virtualKey;
    quint32 keysym;
};

// The keys the product's behaviour names, and a sample of the rest.
const KeyCase kKeyCases[] = {
    {VirtualKey::A, 'a'},
    {VirtualKey::C, 'c'},
    {VirtualKey::V, 'v'},
    {VirtualKey::Digit1, '1'},
    {VirtualKey::Digit0, '0'},
    {VirtualKey::Semicolon, ';'},
    {VirtualKey::Space, ' '},
    {VirtualKey::Return, 0xff0d},
    {VirtualKey::Tab, 0xff09},
    {VirtualKey::Delete, 0xff08},
    {VirtualKey::ForwardDelete, 0xffff},
    {VirtualKey::Escape, 0xff1b},
    {VirtualKey::UpArrow, 0xff52},
    {VirtualKey::DownArrow, 0xff54},
    {VirtualKey::LeftArrow, 0xff51},
    {VirtualKey::RightArrow, 0xff53},
    {VirtualKey::Home, 0xff50},
    {VirtualKey::End, 0xff57},
    {VirtualKey::PageUp, 0xff55},
    {VirtualKey::PageDown, 0xff56},
    {VirtualKey::F1, 0xffbe},
    {VirtualKey::F12, 0xffc9},
    {VirtualKey::F20, 0xffd1},
    {VirtualKey::Keypad5, 0xffb5},
    {VirtualKey::Command, 0xffe3},
    {VirtualKey::Option, 0xffe9},
    {VirtualKey::Control, 0xffeb},
    {VirtualKey::Shift, 0xffe1},
};

TEST(KeyTable, MapsVirtualKeysToKeysymsAndBack) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.virtualKey);
        EXPECT_EQ(KeyTable::keysymForVirtualKey(c.virtualKey), c.keysym);
        EXPECT_EQ(KeyTable::virtualKeyForKeysym(c.keysym), c.virtualKey);
    }
    // Every code the table knows comes back from its own keysym.
    for (int code = 0; code < 128; ++code) {
        if (const auto keysym = KeyTable::keysymForVirtualKey(code)) {
            EXPECT_EQ(KeyTable::virtualKeyForKeysym(*keysym), code) << code;
        }
    }
    EXPECT_FALSE(KeyTable::keysymForVirtualKey(52));
    EXPECT_FALSE(KeyTable::keysymForVirtualKey(-1));
    EXPECT_FALSE(KeyTable::virtualKeyForKeysym(0x1002014)); // an em dash has no key of its own
}

TEST(KeyTable, FindsTheKeyOfShiftedAndSecondLevelKeysyms) {
    EXPECT_EQ(KeyTable::virtualKeyForKeysym('A'), VirtualKey::A);
    EXPECT_EQ(KeyTable::virtualKeyForKeysym('!'), VirtualKey::Digit1);
    EXPECT_EQ(KeyTable::virtualKeyForKeysym(':'), VirtualKey::Semicolon);
    EXPECT_EQ(KeyTable::virtualKeyForKeysym('<'), VirtualKey::IsoSection);
    EXPECT_EQ(KeyTable::virtualKeyForKeysym(0xfe20), VirtualKey::Tab);    // ISO_Left_Tab
    EXPECT_EQ(KeyTable::virtualKeyForKeysym(0xff0a), VirtualKey::Return); // Linefeed
}

TEST(KeyTable, CharactersAreThoseOfUnmodifiedKeys) {
    EXPECT_EQ(KeyTable::characterForVirtualKey(VirtualKey::A), QChar('a'));
    EXPECT_EQ(KeyTable::characterForVirtualKey(VirtualKey::Digit7), QChar('7'));
    EXPECT_EQ(KeyTable::characterForVirtualKey(VirtualKey::Keypad3), QChar('3'));
    EXPECT_EQ(KeyTable::characterForVirtualKey(VirtualKey::Slash), QChar('/'));
    EXPECT_FALSE(KeyTable::characterForVirtualKey(VirtualKey::Return));
    EXPECT_FALSE(KeyTable::characterForVirtualKey(VirtualKey::F5));
}

TEST(KeyTable, MapsModifiersCommandToCtrlOptionToAltControlToSuper) {
    struct ModifierCase {
        InputModifiers modifiers;
        quint16 mask;
    };
    const ModifierCase cases[] = {
        {InputModifier::Shift, X11Mask::Shift},
        {InputModifier::Command, X11Mask::Control},
        {InputModifier::Option, X11Mask::Mod1},
        {InputModifier::Control, X11Mask::Mod4},
        {InputModifier::Command | InputModifier::Shift, X11Mask::Control | X11Mask::Shift},
        {{}, 0},
    };
    for (const ModifierCase& c : cases) {
        EXPECT_EQ(KeyTable::x11Mask(c.modifiers), c.mask);
        EXPECT_EQ(KeyTable::modifiersFromX11Mask(c.mask), c.modifiers);
    }
    // Locks, AltGr and pointer buttons are no modifiers of a chord.
    EXPECT_EQ(KeyTable::modifiersFromX11Mask(X11Mask::Lock | X11Mask::Mod2 | X11Mask::Mod5 | 0x100),
              InputModifiers());
    EXPECT_EQ(KeyTable::modifierForKeysym(0xffe4), InputModifier::Command); // Control_R
    EXPECT_EQ(KeyTable::modifierForKeysym(0xffe7), InputModifier::Option);  // Meta_L
    EXPECT_EQ(KeyTable::modifierForKeysym(0xffec), InputModifier::Control); // Super_R
    EXPECT_FALSE(KeyTable::modifierForKeysym(0xfe03));                      // AltGr
}

} // namespace
