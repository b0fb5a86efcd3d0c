#pragma once

#include "platform/windows/ApplicationIdentity.h"

#include <QString>

#include <optional>

namespace penwick {

// What a program's desktop file says about it: the name the desktop shows and its icon.
struct DesktopEntry {
    QString id;       // the desktop-file id, without ".desktop"
    QString name;     // the localized Name
    QString iconName; // the icon, as a theme name or a path; empty when none is set
};

// The desktop file of a window's program, from the XDG application folders: by its desktop-file
// id, else by its WM_CLASS names (as given and in lower case). None when no file matches.
std::optional<DesktopEntry> desktopEntryFor(const ApplicationIdentity& identity);

// The name to show for a window's program: its desktop file's, else the known table's, else its
// WM_CLASS; "unknown" when the window names nothing.
QString displayNameFor(const ApplicationIdentity& identity);

} // namespace penwick
