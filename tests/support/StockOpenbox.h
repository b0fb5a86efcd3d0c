#pragma once

// Openbox as a desktop ships it: its stock rc.xml, which binds Alt+Space (the window menu),
// Alt+Tab, Alt+Escape and Ctrl+Alt+arrows, as every common desktop binds keys of its own. Started
// for a test and ended by its process id. Link X11::xcb to use it.

#include "support/OpenboxProcess.h"

#include <QFile>

#include <cstdlib>
#include <xcb/xcb.h>

namespace penwick::test {

class StockOpenbox final : public OpenboxProcess {
public:
    static constexpr const char* kStockConfig = "/etc/xdg/openbox/rc.xml";

    StockOpenbox() {
        // Ready once it has started (its bindings grabbed), which it tells by running the
        // startup command. Probing the grab before then could take Alt+Space from under it.
        const QString started = homeFile(QStringLiteral("started"));
        start(
            {QStringLiteral("--config-file"), QString::fromLatin1(kStockConfig),
             QStringLiteral("--startup"), QStringLiteral("touch ") + started},
            [started] { return QFile::exists(started) && altSpaceHeldElsewhere(); }, 30000);
    }

    static bool stockConfigBindsAltSpace() {
        QFile config(QString::fromLatin1(kStockConfig));
        return config.open(QIODevice::ReadOnly) && config.readAll().contains("key=\"A-space\"");
    }

    // Whether another client holds Alt+Space on the root window: a grab of it answers BadAccess.
    static bool altSpaceHeldElsewhere() {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        // The keycode of Space in the server's map (keysym 0x20).
        xcb_keycode_t space = 0;
        auto* map = xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode,
                                     quint8(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            const int count = xcb_get_keyboard_mapping_keysyms_length(map);
            for (int i = 0; i < count && !space; ++i) {
                if (syms[i] == 0x20)
                    space = xcb_keycode_t(setup->min_keycode + i / map->keysyms_per_keycode);
            }
            std::free(map);
        }
        bool held = false;
        if (space) {
            const xcb_void_cookie_t cookie =
                xcb_grab_key_checked(connection, 0, root, XCB_MOD_MASK_1, space,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                held = error->error_code == 10; // BadAccess
                std::free(error);
            }
        }
        xcb_disconnect(connection); // gives back a grab that was had
        return held;
    }
};

} // namespace penwick::test
