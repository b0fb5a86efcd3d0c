#include "platform/input/X11KeyboardMap.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace penwick {

namespace {
constexpr quint32 kNumLockKeysym = 0xff7f;
}

void X11KeyboardMap::load(xcb_connection_t* connection) {
    m_keysyms.clear();
    m_perKeycode = 0;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    m_minKeycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, quint8(count)),
        nullptr);
    if (mapping) {
        m_perKeycode = mapping->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
        m_keysyms.reserve(length);
        for (int i = 0; i < length; ++i)
            m_keysyms.append(syms[i]);
        std::free(mapping);
    }
    auto* modifiers =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (modifiers) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers);
        const int perModifier = modifiers->keycodes_per_modifier;
        const auto numLock = keycodeFor(kNumLockKeysym);
        for (int modifier = 0; numLock && modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                if (codes[modifier * perModifier + i] == *numLock)
                    m_numLockMask = quint16(1 << modifier);
            }
        }
        std::free(modifiers);
    }
}

std::optional<quint8> X11KeyboardMap::keycodeFor(quint32 keysym) const {
    if (m_perKeycode <= 0)
        return std::nullopt;
    const int codes = int(m_keysyms.size()) / m_perKeycode;
    for (int level = 0; level < m_perKeycode; ++level) {
        for (int i = 0; i < codes; ++i) {
            if (m_keysyms[i * m_perKeycode + level] == keysym)
                return quint8(m_minKeycode + i);
        }
    }
    return std::nullopt;
}

quint32 X11KeyboardMap::keysymAt(quint8 keycode, int level) const {
    const int index = (int(keycode) - m_minKeycode) * m_perKeycode + level;
    if (keycode < m_minKeycode || level < 0 || level >= m_perKeycode || index >= m_keysyms.size())
        return 0;
    return m_keysyms[index];
}

} // namespace penwick
