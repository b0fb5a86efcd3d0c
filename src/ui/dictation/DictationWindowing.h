#pragma once

#include "platform/windows/ApplicationIdentity.h"

#include <QIcon>

#include <optional>

class QWidget;

namespace penwick {

// Keeps a dictation window on every virtual desktop of the X11 session, whichever desktop the
// user switches to while it shows. Elsewhere it does nothing.
void keepOnAllDesktops(QWidget& window);

// Waits until the X server has carried out every request this program's windows made so far (a
// window just shown is then mapped, or its map handed to the window manager), so a request made
// over another connection afterwards, such as asking for the focus, is never seen first.
void syncWindowSystem();

// The icon of the program that gets the dictated text, from its desktop file (a theme name or a
// path); a null icon when the desktop file names none or the theme lacks it.
QIcon sourceApplicationIcon(const std::optional<ApplicationIdentity>& app);

} // namespace penwick
