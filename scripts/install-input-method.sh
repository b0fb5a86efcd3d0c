#!/bin/sh
# Registers Penwick's input-method engine with IBus, so a Wayland session's programs can expand
# snippets through it:
#   scripts/install-input-method.sh [path-to-penwick.xml]
# The component (default: the build tree's, naming the engine built beside penwick-app) goes
# where ibus-daemon reads components. That folder is the system's: without the rights to write
# it this says what to run instead. A running daemon reads it once restarted (`ibus restart`).
# Harmless to run again.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
component=${1:-$here/build/release/packaging/build-tree/penwick.xml}
folder=/usr/share/ibus/component
if [ ! -f "$component" ]; then
    echo "install-input-method: $component is missing: build Penwick first" >&2
    exit 1
fi
if ! command -v ibus-daemon >/dev/null 2>&1; then
    echo "Penwick's input method needs IBus (the Debian package ibus): in a Wayland session snippets expand only in XWayland programs without it."
    exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ] && [ ! -w "$folder" ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        sudo="sudo"
    else
        echo "To expand snippets in a Wayland session, register Penwick's input method:"
        echo "  sudo install -m 644 '$component' $folder/penwick.xml && ibus restart"
        exit 0
    fi
fi
if ! cmp -s "$component" "$folder/penwick.xml" 2>/dev/null; then
    $sudo install -m 644 "$component" "$folder/penwick.xml"
    # A daemon that runs now lists the engine once restarted; one that starts later reads it.
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && ibus address >/dev/null 2>&1; then
        ibus restart >/dev/null 2>&1 || true
    fi
fi
echo "Installed $folder/penwick.xml (Penwick's input method: switch it on in your desktop's input sources)"
