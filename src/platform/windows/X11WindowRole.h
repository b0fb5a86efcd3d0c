#pragma once

#include <QtGlobal>

#include <optional>

struct xcb_connection_t;

namespace penwick {

// What a floating window of Penwick is to the window manager and the panels of the desktop.
enum class FloatingWindowRole {
    // A panel over other programs (the helper panel, dictation's, the sample collector).
    panel,
    // A card that tells something and goes (the first-use hint).
    notification,
};

// Marks an unmapped top-level window as one of Penwick's floating windows, before its map: kept
// out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER, added to the states it
// holds, which Qt keeps when it maps the window) and typed as a utility panel or a notification
// (_NET_WM_WINDOW_TYPE, ahead of the types Qt gave it, which it keeps after them). The window
// manager takes the states away when the window is withdrawn, so this goes before every map.
// Does nothing without a connection or window.
void markFloatingWindow(xcb_connection_t* connection, quint32 window, FloatingWindowRole role);

// Lets a shown floating window stand on its own as it goes: Qt makes every tool window transient
// for the program's group (WM_TRANSIENT_FOR naming its leader), and a window manager that hands
// the focus of a closing transient to its owner (KWin) would give it to the program's main window
// rather than back to the window that had it before. Qt names the owner again at the next show.
void detachFromOwnWindows(xcb_connection_t* connection, quint32 window);

} // namespace penwick
