#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QRect>

#include <optional>

namespace penwick {

// The window that has the keyboard focus under sway, as its IPC socket ($SWAYSOCK) describes it to
// any program of the session: whether it is a Wayland client (whose input method reports its
// caret relative to the window, since a Wayland client never learns where its window is) and
// where its content lies in the layout, which is XWayland's screen.
struct SwayFocusedWindow {
    QRect content;
    bool wayland = false;

    // The focused window of a tree as the IPC's GET_TREE answers it; none when no window has the
    // focus (a workspace, nothing).
    static std::optional<SwayFocusedWindow> inTree(const QJsonObject& tree);
    // Asked of the sway at `socket` (at most `timeoutMs` in all); none without sway.
    static std::optional<SwayFocusedWindow> read(const QByteArray& socket, int timeoutMs = 200);
};

// `caret` as the focused field's input method reported it, on the screen: a Wayland client's moved
// by where its window is, when the compositor tells (sway, or KWin through the published
// KWinWindows); as it came otherwise.
QRect caretOnScreen(QRect caret);

} // namespace penwick
