#pragma once

#include "platform/windows/ApplicationIdentity.h"

#include <QIcon>

#include <optional>

class QWidget;

namespace penwick {

// Keeps a dictation window on every virtual desktop of the X11 session, whichever desktop the
// user switches to while it shows. Elsewhere it does nothing.
void keepOnAllDesktops(QWidget& window);

// The icon of the program that gets the dictated text, from its desktop file (a theme name or a
// path); a null icon when the desktop file names none or the theme lacks it.
QIcon sourceApplicationIcon(const std::optional<ApplicationIdentity>& app);

} // namespace penwick
