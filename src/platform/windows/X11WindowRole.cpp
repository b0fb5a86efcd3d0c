#include "platform/windows/X11WindowRole.h"
#include "platform/windows/X11Atom.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace penwick {

namespace {

std::vector<xcb_atom_t> atomList(xcb_connection_t* connection, xcb_window_t window,
                                 xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64),
        nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

void writeAtoms(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                const std::vector<xcb_atom_t>& atoms) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        quint32(atoms.size()), atoms.data());
}

bool holds(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    for (const xcb_atom_t held : atoms) {
        if (held == atom)
            return true;
    }
    return false;
}

} // namespace

void markFloatingWindow(xcb_connection_t* connection, quint32 window, FloatingWindowRole role) {
    if (!connection || xcb_connection_has_error(connection) || window == 0)
        return;
    const xcb_atom_t state = internX11Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t type = internX11Atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t wanted = internX11Atom(connection, role == FloatingWindowRole::notification
                                                            ? "_NET_WM_WINDOW_TYPE_NOTIFICATION"
                                                            : "_NET_WM_WINDOW_TYPE_UTILITY");
    if (state == XCB_ATOM_NONE || type == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE)
        return;

    std::vector<xcb_atom_t> states = atomList(connection, window, state);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t atom = internX11Atom(connection, name);
        if (atom != XCB_ATOM_NONE && !holds(states, atom))
            states.push_back(atom);
    }
    writeAtoms(connection, window, state, states);

    // The first type a window manager knows is the one it applies.
    std::vector<xcb_atom_t> types{wanted};
    for (const xcb_atom_t held : atomList(connection, window, type)) {
        if (held != wanted)
            types.push_back(held);
    }
    writeAtoms(connection, window, type, types);
    xcb_flush(connection);
}

void detachFromOwnWindows(xcb_connection_t* connection, quint32 window) {
    if (!connection || xcb_connection_has_error(connection) || window == 0)
        return;
    xcb_delete_property(connection, window, XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(connection);
}

} // namespace penwick
