#include "platform/windows/X11AllDesktops.h"
#include "platform/windows/X11Atom.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace penwick {

namespace {

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    return root;
}

} // namespace

void placeOnAllDesktops(xcb_connection_t* connection, quint32 window, bool mapped) {
    if (!connection || xcb_connection_has_error(connection) || window == 0)
        return;
    const xcb_atom_t desktop = internX11Atom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return;
    const quint32 all = kAllDesktops;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32,
                        1, &all);
    if (mapped) {
        const xcb_window_t root = rootOf(connection, window);
        if (root != XCB_WINDOW_NONE) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = desktop;
            message.data.data32[0] = all;
            message.data.data32[1] = 2; // the request comes from a pager-like tool
            xcb_send_event(connection, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&message));
        }
    }
    xcb_flush(connection);
}

std::optional<quint32> windowDesktop(xcb_connection_t* connection, quint32 window) {
    if (!connection || xcb_connection_has_error(connection) || window == 0)
        return std::nullopt;
    const xcb_atom_t desktop = internX11Atom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, desktop, XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    std::optional<quint32> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const quint32*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

} // namespace penwick
