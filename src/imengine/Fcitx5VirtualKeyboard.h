#pragma once

#include "imengine/Fcitx5Field.h"

#include <fcitx-utils/event.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct xkb_context;
struct xkb_keymap;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace penwick::imengine {

// A keyboard of the addon's own on the Wayland compositor (the virtual-keyboard protocol), for
// the keys that need modifiers held (the paste key). Fcitx5's Wayland input-method frontend
// forwards a key without them; a key from another keyboard goes through Fcitx5's keyboard grab
// as the user's do, and Fcitx5 passes it on to the field with its modifiers. Those keys come
// back to the addon as typed keys: it passes them on untold (isEcho).
class Fcitx5VirtualKeyboard final : public ModifiedKeys {
public:
    // Connects to the session's compositor (WAYLAND_DISPLAY) with a keymap of `layout`.
    Fcitx5VirtualKeyboard(fcitx::EventLoop& loop, const std::string& layout,
                          const std::string& variant);
    ~Fcitx5VirtualKeyboard() override;
    Fcitx5VirtualKeyboard(const Fcitx5VirtualKeyboard&) = delete;
    Fcitx5VirtualKeyboard& operator=(const Fcitx5VirtualKeyboard&) = delete;

    // The compositor offers the protocol and took the keymap.
    bool isAvailable() const { return m_keyboard != nullptr; }
    bool tap(const KeyEvent& key) override;
    bool inFlight() const override;
    // `key` is one of this keyboard's coming back through Fcitx5's grab; a key that has not
    // come back within a second is not waited for.
    bool isEcho(const KeyEvent& key);

private:
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    bool sendKeymap(const std::string& layout, const std::string& variant);
    uint32_t modifiersOf(uint32_t state) const;
    void dispatch();

    struct Echo {
        uint32_t keycode;
        bool released;
        std::chrono::steady_clock::time_point sent;
    };

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1* m_manager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    xkb_context* m_xkb = nullptr;
    xkb_keymap* m_keymap = nullptr;
    std::unique_ptr<fcitx::EventSourceIO> m_watch;
    std::deque<Echo> m_echoes;
};

} // namespace penwick::imengine
