#!/bin/sh
# Installs Penwick's desktop entry for the current user, so "penwick:" links open in it:
#   scripts/install-desktop-entry.sh [path-to-penwick]
# The entry starts the given binary (default: `penwick` on the PATH); a second start hands the
# link to the running Penwick. Harmless to run again.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-penwick}
case "$binary" in
    /*) ;;
    penwick) ;;
    *) binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary") ;;
esac
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
icons=${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps
mkdir -p "$apps" "$icons"
# Every Exec key, the actions' too: the build tree's program is on nobody's PATH. Exec keys quote
# paths with spaces; the desktop entry format escapes nothing else we write.
sed "s|^Exec=penwick |Exec=\"$binary\" |" "$here/packaging/com.vantu.penwick.desktop" \
    > "$apps/com.vantu.penwick.desktop"
cp "$here/resources/icons/penwick.svg" "$icons/com.vantu.penwick.svg"
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$apps" >/dev/null 2>&1 || true
fi
if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default com.vantu.penwick.desktop x-scheme-handler/penwick >/dev/null 2>&1 || true
fi
echo "Installed $apps/com.vantu.penwick.desktop (penwick: links open $binary)"
