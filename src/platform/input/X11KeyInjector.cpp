#include "platform/input/X11KeyInjector.h"

#include "platform/input/InputError.h"

#include <QList>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace penwick {

namespace {

struct ModifierKey {
    InputModifier modifier;
    KeySym keysym;
};

// The key pressed to hold each modifier (the left one), per the platform's modifier mapping.
constexpr ModifierKey kModifierKeys[] = {
    {InputModifier::Command, 0xffe3}, // Control_L
    {InputModifier::Shift, 0xffe1},   // Shift_L
    {InputModifier::Option, 0xffe9},  // Alt_L
    {InputModifier::Control, 0xffeb}, // Super_L
};

bool isDown(const char keys[32], KeyCode code) {
    return keys[code / 8] & (1 << (code % 8));
}

} // namespace

X11KeyInjector::X11KeyInjector(QByteArray display) {
    m_display = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!m_display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

X11KeyInjector::~X11KeyInjector() {
    if (m_display)
        XCloseDisplay(m_display);
}

void X11KeyInjector::tap(const KeyChord& chord, int count) {
    if (!m_display)
        throw InputError(InputError::Unavailable,
                         QStringLiteral("No X display with XTEST to post keys to."));
    const auto keysym = KeyTable::keysymForVirtualKey(chord.virtualKey);
    const KeyCode key = keysym ? XKeysymToKeycode(m_display, *keysym) : 0;
    if (!key)
        throw InputError(InputError::KeyUnmapped,
                         QStringLiteral("The key cannot be typed on this keyboard map."));
    QList<KeyCode> modifiers;
    for (const ModifierKey& entry : kModifierKeys) {
        if (!(chord.modifiers & entry.modifier))
            continue;
        const KeyCode code = XKeysymToKeycode(m_display, entry.keysym);
        if (!code)
            throw InputError(InputError::KeyUnmapped,
                             QStringLiteral("A modifier key is missing from the keyboard map."));
        modifiers.append(code);
    }

    // Modifiers the user still holds (say, from the hotkey that started this) would turn Ctrl+V
    // into Ctrl+Alt+V: let them go first. They are not pressed again afterwards; the user's own
    // release of them then changes nothing.
    char held[32] = {};
    XQueryKeymap(m_display, held);
    XModifierKeymap* map = XGetModifierMapping(m_display);
    if (map) {
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[i];
            const int modifierIndex = i / map->max_keypermod;
            // Lock (1) and the lock-like Mod2 (Num Lock) stay as they are.
            if (code && modifierIndex != 1 && modifierIndex != 4 && isDown(held, code) &&
                !modifiers.contains(code)) {
                XTestFakeKeyEvent(m_display, code, False, CurrentTime);
            }
        }
        XFreeModifiermap(map);
    }

    for (int n = 0; n < count; ++n) {
        for (KeyCode code : modifiers)
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, False, CurrentTime);
        for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
            XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    }
    XSync(m_display, False);
}

} // namespace penwick
