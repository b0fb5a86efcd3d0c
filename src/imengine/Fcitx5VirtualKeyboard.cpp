#include "imengine/Fcitx5VirtualKeyboard.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <fcitx-utils/log.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>

namespace penwick::imengine {

namespace {

constexpr auto EchoWait = std::chrono::seconds(1);

uint32_t nowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

} // namespace

void Fcitx5VirtualKeyboard::onGlobal(void* data, wl_registry* registry, uint32_t name,
                                     const char* interface, uint32_t version) {
    auto* self = static_cast<Fcitx5VirtualKeyboard*>(data);
    if (!std::strcmp(interface, wl_seat_interface.name) && !self->m_seat) {
        self->m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
    } else if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name)) {
        self->m_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void Fcitx5VirtualKeyboard::onGlobalRemove(void*, wl_registry*, uint32_t) {}

Fcitx5VirtualKeyboard::Fcitx5VirtualKeyboard(fcitx::EventLoop& loop, const std::string& layout,
                                             const std::string& variant) {
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    if (!socket || !*socket)
        return;
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return;
    static const wl_registry_listener listener = {&Fcitx5VirtualKeyboard::onGlobal,
                                                  &Fcitx5VirtualKeyboard::onGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    wl_display_roundtrip(m_display);
    if (!m_seat || !m_manager) {
        FCITX_INFO() << "Penwick: the compositor offers no virtual keyboard; keys that need "
                        "modifiers go through Fcitx5 without them";
        return;
    }
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_manager, m_seat);
    if (!sendKeymap(layout, variant)) {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        m_keyboard = nullptr;
        return;
    }
    // A compositor that refuses the keyboard says so with an error on the connection.
    if (wl_display_roundtrip(m_display) < 0) {
        m_keyboard = nullptr;
        return;
    }
    m_watch = loop.addIOEvent(wl_display_get_fd(m_display), fcitx::IOEventFlag::In,
                              [this](fcitx::EventSourceIO*, int, fcitx::IOEventFlags) {
                                  dispatch();
                                  return true;
                              });
}

Fcitx5VirtualKeyboard::~Fcitx5VirtualKeyboard() {
    m_watch.reset();
    if (m_keyboard)
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
    if (m_manager)
        zwp_virtual_keyboard_manager_v1_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_xkb)
        xkb_context_unref(m_xkb);
}

bool Fcitx5VirtualKeyboard::sendKeymap(const std::string& layout, const std::string& variant) {
    m_xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!m_xkb)
        return false;
    xkb_rule_names names{};
    names.layout = layout.c_str();
    names.variant = variant.c_str();
    m_keymap = xkb_keymap_new_from_names(m_xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!m_keymap)
        return false;
    char* text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text)
        return false;
    const size_t size = std::strlen(text) + 1;
    const int fd = ::memfd_create("penwick-keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text, size) == ssize_t(size);
    std::free(text);
    if (written)
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       uint32_t(size));
    if (fd >= 0)
        ::close(fd);
    return written;
}

uint32_t Fcitx5VirtualKeyboard::modifiersOf(uint32_t state) const {
    const std::pair<uint32_t, const char*> names[] = {
        {1 << 0, XKB_MOD_NAME_SHIFT},
        {1 << 2, XKB_MOD_NAME_CTRL},
        {1 << 3, XKB_MOD_NAME_ALT},
        {1 << 6, XKB_MOD_NAME_LOGO},
    };
    uint32_t mask = 0;
    for (const auto& [bit, name] : names) {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(m_keymap, name);
        if ((state & bit) && index != XKB_MOD_INVALID)
            mask |= 1u << index;
    }
    return mask;
}

bool Fcitx5VirtualKeyboard::tap(const KeyEvent& key) {
    if (!m_keyboard || key.keycode == 0)
        return false;
    const uint32_t time = nowMs();
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, modifiersOf(key.state), 0, 0, 0);
    zwp_virtual_keyboard_v1_key(m_keyboard, time, key.keycode, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(m_keyboard, time, key.keycode, WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
    if (wl_display_flush(m_display) < 0)
        return false;
    const auto sent = std::chrono::steady_clock::now();
    m_echoes.push_back({key.keycode, false, sent});
    m_echoes.push_back({key.keycode, true, sent});
    return true;
}

bool Fcitx5VirtualKeyboard::inFlight() const {
    return !m_echoes.empty() && std::chrono::steady_clock::now() - m_echoes.back().sent <= EchoWait;
}

bool Fcitx5VirtualKeyboard::isEcho(const KeyEvent& key) {
    const auto now = std::chrono::steady_clock::now();
    while (!m_echoes.empty() && now - m_echoes.front().sent > EchoWait)
        m_echoes.pop_front();
    for (auto it = m_echoes.begin(); it != m_echoes.end(); ++it) {
        if (it->keycode == key.keycode && it->released == key.released) {
            m_echoes.erase(it);
            return true;
        }
    }
    return false;
}

void Fcitx5VirtualKeyboard::dispatch() {
    if (wl_display_dispatch(m_display) < 0) {
        FCITX_WARN() << "Penwick: the compositor closed the addon's keyboard";
        m_watch.reset();
        m_keyboard = nullptr;
    }
}

} // namespace penwick::imengine
