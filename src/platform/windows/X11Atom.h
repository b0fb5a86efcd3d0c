#pragma once

#include <QByteArrayView>

#include <xcb/xcb.h>

#include <cstdlib>

namespace penwick {

// The atom X11 knows by `name`, made if new; XCB_ATOM_NONE where the connection failed. One round
// trip: callers keep what they need.
inline xcb_atom_t internX11Atom(xcb_connection_t* connection, QByteArrayView name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace penwick
