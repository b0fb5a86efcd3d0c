// The keyboard and pointer of a Wayland test session: one client that stays connected for the
// whole session, so every key reaches the programs with the keymap they already hold (a keyboard
// made for each call, as wtype makes one, loses its first key while the compositor hands its
// keymap around). It takes commands on stdin, one a line, and answers each with "ok" or
// "error <why>" once the compositor has taken the events:
//   type <text>          types the text with the US keymap; "\n" is Return, "\\" a backslash
//   key <chord>...       each chord pressed and let go in turn: "ctrl+v", "shift+Tab", "Return"
//   hold <ms>            from now on a chord's modifiers go down <ms> after the key before and
//                        come up <ms> after its key (0, the start: at once)
//   move <x> <y>         the pointer to that point of the screen
//   click <x> <y> [right|middle]
//   quit
// Where the events go is the compositor's: --backend wlr (sway's virtual keyboard and pointer),
// kwin (KDE's fake input) or mutter (GNOME's remote desktop over the session bus). --size WxH is
// the screen, for the wlroots pointer's absolute motion. "ready" once the devices exist.
#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <gio/gio.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

uint32_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// Where the events go. Key codes are evdev's; the modifiers are the keymap's state after the key,
// for the backends whose compositor takes them from the client.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool start(const std::string& keymap) = 0;
    virtual void key(uint32_t code, bool pressed, xkb_state* state) = 0;
    virtual void moveTo(int x, int y) = 0;
    virtual void button(uint32_t code, bool pressed) = 0;
    // Whether the compositor has taken everything sent so far.
    virtual bool sync() = 0;
    virtual std::string error() const { return "the compositor closed the connection"; }
};

// The globals a Wayland backend binds, by interface name.
struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    const std::string id = interface;
    if (id == wl_seat_interface.name && !globals->seat) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (id == zwp_virtual_keyboard_manager_v1_interface.name) {
        globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (id == zwlr_virtual_pointer_manager_v1_interface.name) {
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (id == org_kde_kwin_fake_input_interface.name && version >= 4) {
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

class WaylandBackend : public Backend {
public:
    ~WaylandBackend() override {
        if (m_display)
            wl_display_disconnect(m_display);
    }
    bool sync() override { return m_display && wl_display_roundtrip(m_display) >= 0; }

protected:
    bool connect() {
        m_display = wl_display_connect(nullptr);
        if (!m_display)
            return false;
        wl_registry* registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(registry, &kRegistryListener, &m_globals);
        return wl_display_roundtrip(m_display) >= 0;
    }
    wl_display* m_display = nullptr;
    Globals m_globals;
};

// sway and other wlroots compositors.
class WlrBackend final : public WaylandBackend {
public:
    explicit WlrBackend(int width, int height) : m_width(width), m_height(height) {}
    bool start(const std::string& keymap) override {
        if (!connect() || !m_globals.seat || !m_globals.keyboards || !m_globals.pointers)
            return false;
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_globals.keyboards,
                                                                             m_globals.seat);
        m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_globals.pointers,
                                                                           m_globals.seat);
        // The keymap is handed over in a file, its closing NUL counted.
        const int fd = memfd_create("penwick-keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, keymap.c_str(), keymap.size() + 1) != ssize_t(keymap.size() + 1))
            return false;
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       uint32_t(keymap.size() + 1));
        close(fd);
        return sync();
    }
    void key(uint32_t code, bool pressed, xkb_state* state) override {
        zwp_virtual_keyboard_v1_key(m_keyboard, nowMs(), code,
                                    pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                            : WL_KEYBOARD_KEY_STATE_RELEASED);
        // wlroots passes a virtual keyboard's keys on as they come and takes its modifiers from
        // the client, as a keyboard's driver would report them.
        zwp_virtual_keyboard_v1_modifiers(
            m_keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
    }
    void moveTo(int x, int y) override {
        zwlr_virtual_pointer_v1_motion_absolute(m_pointer, nowMs(), uint32_t(x), uint32_t(y),
                                                uint32_t(m_width), uint32_t(m_height));
        zwlr_virtual_pointer_v1_frame(m_pointer);
    }
    void button(uint32_t code, bool pressed) override {
        zwlr_virtual_pointer_v1_button(m_pointer, nowMs(), code,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                               : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(m_pointer);
    }

private:
    int m_width;
    int m_height;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
};

// KWin: its fake input reads key codes with the compositor's own keymap and tracks the modifiers
// itself from the modifier keys pressed.
class KWinBackend final : public WaylandBackend {
public:
    bool start(const std::string&) override {
        if (!connect() || !m_globals.fakeInput)
            return false;
        org_kde_kwin_fake_input_authenticate(m_globals.fakeInput, "Penwick tests",
                                             "types and clicks for the test session");
        return sync();
    }
    void key(uint32_t code, bool pressed, xkb_state*) override {
        org_kde_kwin_fake_input_keyboard_key(m_globals.fakeInput, code,
                                             pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                     : WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    void moveTo(int x, int y) override {
        org_kde_kwin_fake_input_pointer_motion_absolute(m_globals.fakeInput, wl_fixed_from_int(x),
                                                        wl_fixed_from_int(y));
    }
    void button(uint32_t code, bool pressed) override {
        org_kde_kwin_fake_input_button(m_globals.fakeInput, code,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                               : WL_POINTER_BUTTON_STATE_RELEASED);
    }
};

// GNOME Shell: mutter's remote desktop session on the session bus. Each call is answered once
// mutter has taken the event, so a call's reply is the sync.
class MutterBackend final : public Backend {
public:
    explicit MutterBackend(int height) : m_height(height) {}
    ~MutterBackend() override {
        if (m_bus && !m_session.empty())
            call("Stop", nullptr);
        if (m_bus)
            g_object_unref(m_bus);
    }
    bool start(const std::string&) override {
        m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!m_bus)
            return false;
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
            "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr, G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        if (!reply)
            return false;
        const gchar* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        m_session = path;
        g_variant_unref(reply);
        return call("Start", nullptr);
    }
    void key(uint32_t code, bool pressed, xkb_state*) override {
        m_ok =
            call("NotifyKeyboardKeycode", g_variant_new("(ub)", code, gboolean(pressed))) && m_ok;
    }
    // Absolute motion needs a screen-cast stream (and so PipeWire): the pointer is pushed into
    // the bottom left corner once (the top left one is the shell's hot corner, which opens the
    // overview) and moved from where it is by relative motion, which mutter takes as it comes.
    void moveTo(int x, int y) override {
        if (!m_placed) {
            m_placed =
                call("NotifyPointerMotionRelative", g_variant_new("(dd)", -100000.0, 100000.0));
            m_x = 0;
            m_y = m_height - 1;
            m_ok = m_placed && m_ok;
        }
        m_ok = call("NotifyPointerMotionRelative",
                    g_variant_new("(dd)", double(x - m_x), double(y - m_y))) &&
               m_ok;
        m_x = x;
        m_y = y;
    }
    void button(uint32_t code, bool pressed) override {
        m_ok =
            call("NotifyPointerButton", g_variant_new("(ib)", gint32(code), gboolean(pressed))) &&
            m_ok;
    }
    bool sync() override {
        const bool ok = m_ok;
        m_ok = true;
        return ok;
    }
    std::string error() const override { return "mutter refused: " + m_lastError; }

private:
    bool call(const char* method, GVariant* arguments) {
        GError* failure = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(m_bus, "org.gnome.Mutter.RemoteDesktop", m_session.c_str(),
                                        "org.gnome.Mutter.RemoteDesktop.Session", method, arguments,
                                        nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &failure);
        if (reply)
            g_variant_unref(reply);
        if (failure) {
            m_lastError = failure->message;
            g_error_free(failure);
            return false;
        }
        return true;
    }
    GDBusConnection* m_bus = nullptr;
    std::string m_session;
    std::string m_lastError;
    bool m_ok = true;
    int m_height;
    bool m_placed = false;
    int m_x = 0;
    int m_y = 0;
};

// A key and the modifiers its keysym needs on it.
struct KeyStroke {
    xkb_keycode_t code = 0;
    std::vector<xkb_keycode_t> modifiers;
};

class Keyboard {
public:
    Keyboard() {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        m_keymap = xkb_keymap_new_from_names(m_context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        m_state = xkb_state_new(m_keymap);
        // Each keysym's first key, at its lowest level, and the modifiers that level needs.
        for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap);
             code <= xkb_keymap_max_keycode(m_keymap); ++code) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m_keymap, code, 0);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, level, &syms) != 1)
                    continue;
                xkb_mod_mask_t masks[4];
                if (xkb_keymap_key_get_mods_for_level(m_keymap, code, 0, level, masks, 4) < 1)
                    continue;
                if (!m_keys.count(syms[0]))
                    m_keys[syms[0]] = {code, masks[0]};
            }
        }
    }
    ~Keyboard() {
        xkb_state_unref(m_state);
        xkb_keymap_unref(m_keymap);
        xkb_context_unref(m_context);
    }
    std::string keymapText() const {
        char* text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        std::string keymap = text;
        free(text);
        return keymap;
    }
    xkb_state* state() const { return m_state; }

    // The key and modifier keys that make `keysym`, if the keymap has it.
    std::optional<KeyStroke> stroke(xkb_keysym_t keysym) const {
        const auto found = m_keys.find(keysym);
        if (found == m_keys.end())
            return std::nullopt;
        KeyStroke stroke{found->second.first, {}};
        for (xkb_mod_index_t mod = 0; mod < xkb_keymap_num_mods(m_keymap); ++mod) {
            if (!(found->second.second & (1u << mod)))
                continue;
            const std::string name = xkb_keymap_mod_get_name(m_keymap, mod);
            const auto key = modifierKey(name);
            if (!key)
                return std::nullopt;
            stroke.modifiers.push_back(*key);
        }
        return stroke;
    }
    // The key of a chord's modifier word: ctrl, shift, alt, super, altgr (or an XKB modifier's
    // name, as the keymap's levels name them).
    std::optional<xkb_keycode_t> modifierKey(const std::string& name) const {
        static const std::map<std::string, xkb_keysym_t> keysyms{
            {"ctrl", XKB_KEY_Control_L},       {"control", XKB_KEY_Control_L},
            {"Control", XKB_KEY_Control_L},    {"shift", XKB_KEY_Shift_L},
            {"Shift", XKB_KEY_Shift_L},        {"alt", XKB_KEY_Alt_L},
            {"Mod1", XKB_KEY_Alt_L},           {"super", XKB_KEY_Super_L},
            {"Mod4", XKB_KEY_Super_L},         {"altgr", XKB_KEY_ISO_Level3_Shift},
            {"Mod5", XKB_KEY_ISO_Level3_Shift}};
        const auto keysym = keysyms.find(name);
        if (keysym == keysyms.end())
            return std::nullopt;
        const auto found = m_keys.find(keysym->second);
        if (found == m_keys.end())
            return std::nullopt;
        return found->second.first;
    }

private:
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    std::map<xkb_keysym_t, std::pair<xkb_keycode_t, xkb_mod_mask_t>> m_keys;
};

class Session {
public:
    Session(std::unique_ptr<Backend> backend) : m_backend(std::move(backend)) {}
    bool start() { return m_backend->start(m_keyboard.keymapText()); }
    std::string error() const { return m_backend->error(); }

    // Makes the compositor take this keyboard as the seat's before a program asks for it:
    // a modifier pressed and let go does nothing in a program.
    bool prime() {
        const auto shift = m_keyboard.modifierKey("shift");
        if (shift) {
            send(*shift, true);
            send(*shift, false);
        }
        return m_backend->sync();
    }

    std::string type(const std::string& text) {
        for (const xkb_keysym_t keysym : keysymsOf(text)) {
            const auto stroke = m_keyboard.stroke(keysym);
            if (!stroke) {
                char name[64];
                xkb_keysym_get_name(keysym, name, sizeof name);
                return std::string("error the keymap has no key for ") + name;
            }
            strike(*stroke);
        }
        return finish();
    }

    std::string chords(const std::vector<std::string>& chords) {
        for (const std::string& chord : chords) {
            KeyStroke stroke;
            std::string rest = chord;
            for (size_t plus;
                 (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();
                 rest = rest.substr(plus + 1)) {
                const auto modifier = m_keyboard.modifierKey(rest.substr(0, plus));
                if (!modifier)
                    return "error no modifier named " + rest.substr(0, plus);
                stroke.modifiers.push_back(*modifier);
            }
            xkb_keysym_t keysym = xkb_keysym_from_name(rest.c_str(), XKB_KEYSYM_NO_FLAGS);
            if (keysym == XKB_KEY_NoSymbol)
                keysym = xkb_keysym_from_name(rest.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
            const auto key = m_keyboard.stroke(keysym);
            if (keysym == XKB_KEY_NoSymbol || !key)
                return "error no key named " + rest;
            stroke.code = key->code;
            stroke.modifiers.insert(stroke.modifiers.end(), key->modifiers.begin(),
                                    key->modifiers.end());
            strike(stroke);
        }
        return finish();
    }

    std::string click(int x, int y, uint32_t button) {
        // The program hears the pointer arrive before the press, as it would from a hand.
        m_backend->moveTo(x, y);
        if (!m_backend->sync())
            return "error " + m_backend->error();
        m_backend->button(button, true);
        m_backend->button(button, false);
        return finish();
    }
    void holdChords(long milliseconds) { m_chordHoldMs = std::clamp(milliseconds, 0L, 999L); }
    std::string move(int x, int y) {
        m_backend->moveTo(x, y);
        return finish();
    }

private:
    static std::vector<xkb_keysym_t> keysymsOf(const std::string& text) {
        std::vector<xkb_keysym_t> keysyms;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                keysyms.push_back(text[i + 1] == 'n' ? XKB_KEY_Return : xkb_keysym_t(text[i + 1]));
                i += 2;
                continue;
            }
            // One UTF-8 sequence.
            const unsigned char lead = static_cast<unsigned char>(text[i]);
            const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
            uint32_t point = length == 1 ? lead : lead & (0xff >> (length + 1));
            for (int k = 1; k < length && i + k < text.size(); ++k)
                point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
            i += size_t(length);
            keysyms.push_back(point == '\t' ? XKB_KEY_Tab : xkb_utf32_to_keysym(point));
        }
        return keysyms;
    }
    void strike(const KeyStroke& stroke) {
        const bool held = m_chordHoldMs > 0 && !stroke.modifiers.empty();
        if (held)
            pauseSinceLastKey();
        for (const xkb_keycode_t modifier : stroke.modifiers)
            send(modifier, true);
        send(stroke.code, true);
        send(stroke.code, false);
        if (held)
            pauseSinceLastKey();
        for (auto modifier = stroke.modifiers.rbegin(); modifier != stroke.modifiers.rend();
             ++modifier)
            send(*modifier, false);
    }
    // With chords held (for a program the compositor relays keys to through its input method),
    // a chord comes a moment after the keys before it (not after a pause the caller made), and its
    // modifiers stay down a while after its key, as a hand keeps them. KWin and GNOME Shell tell a
    // program the modifiers at once and hand it each key after the round trip: a modifier let go at
    // once is up again before the program has the key (a Ctrl+S arrives as an "s", an "M" as an
    // "m"), and one pressed at once is down before the program has the key before it (a BackSpace
    // as a Ctrl+BackSpace).
    void pauseSinceLastKey() {
        m_backend->sync();
        const uint32_t since = nowMs() - m_lastKey;
        if (m_lastKey == 0 || since >= uint32_t(m_chordHoldMs))
            return;
        const timespec hold{0, (m_chordHoldMs - long(since)) * 1000000L};
        nanosleep(&hold, nullptr);
    }
    void send(xkb_keycode_t code, bool pressed) {
        m_lastKey = nowMs();
        xkb_state_update_key(m_keyboard.state(), code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
        // XKB numbers keys from evdev's codes plus 8.
        m_backend->key(code - 8, pressed, m_keyboard.state());
    }
    std::string finish() { return m_backend->sync() ? "ok" : "error " + m_backend->error(); }

    Keyboard m_keyboard;
    std::unique_ptr<Backend> m_backend;
    uint32_t m_lastKey = 0; // when the last key went, on nowMs()'s clock
    long m_chordHoldMs = 0;
};

void answer(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

} // namespace

int main(int argc, char** argv) {
    std::string backendName = "wlr";
    int width = 1280;
    int height = 800;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--backend")
            backendName = argv[i + 1];
        else if (option == "--size" && std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2)
            return 2;
    }
    std::unique_ptr<Backend> backend;
    if (backendName == "wlr")
        backend = std::make_unique<WlrBackend>(width, height);
    else if (backendName == "kwin")
        backend = std::make_unique<KWinBackend>();
    else if (backendName == "mutter")
        backend = std::make_unique<MutterBackend>(height);
    else
        return 2;
    Session session(std::move(backend));
    if (!session.start() || !session.prime()) {
        answer("error the compositor offers no virtual keyboard and pointer: " + session.error());
        return 1;
    }
    answer("ready");
    for (std::string line; std::getline(std::cin, line);) {
        const std::string verb = line.substr(0, line.find(' '));
        const std::string rest = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
        std::istringstream words(rest);
        if (verb == "type") {
            answer(session.type(rest));
        } else if (verb == "key") {
            std::vector<std::string> chords;
            for (std::string chord; words >> chord;)
                chords.push_back(chord);
            answer(session.chords(chords));
        } else if (verb == "click" || verb == "move") {
            int x = 0;
            int y = 0;
            std::string which;
            if (!(words >> x >> y)) {
                answer("error " + verb + " takes x and y");
                continue;
            }
            words >> which;
            const uint32_t button = which == "right"    ? BTN_RIGHT
                                    : which == "middle" ? BTN_MIDDLE
                                                        : BTN_LEFT;
            answer(verb == "click" ? session.click(x, y, button) : session.move(x, y));
        } else if (verb == "hold") {
            long milliseconds = 0;
            if (!(words >> milliseconds)) {
                answer("error hold takes milliseconds");
                continue;
            }
            session.holdChords(milliseconds);
            answer("ok");
        } else if (verb == "quit") {
            break;
        } else {
            answer("error unknown command " + verb);
        }
    }
    return 0;
}
