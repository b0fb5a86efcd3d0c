#pragma once

#include <QtGlobal>

#include <optional>

struct xcb_connection_t;

namespace penwick {

// Keeps a top-level window on every virtual desktop of an EWMH window manager: the window's
// _NET_WM_DESKTOP becomes 0xFFFFFFFF. An unmapped window gets the property itself (the window
// manager reads it when the window is mapped); a mapped one also asks the window manager through
// the root window, as the EWMH asks of clients. Does nothing without a connection or window.
void placeOnAllDesktops(xcb_connection_t* connection, quint32 window, bool mapped);

// The window's _NET_WM_DESKTOP as the server holds it; none when the property is not set.
std::optional<quint32> windowDesktop(xcb_connection_t* connection, quint32 window);

constexpr quint32 kAllDesktops = 0xFFFFFFFF;

} // namespace penwick
