#!/bin/sh
# Registers Penwick's input method with the desktop's input-method framework, so a Wayland
# session's programs can expand snippets through it:
#   scripts/install-input-method.sh [path-to-penwick.xml [path-to-penwick.conf]]
# IBus: the component (default: the build tree's, naming the engine built beside penwick-app)
# goes where ibus-daemon reads components. That folder is the system's: without the rights to
# write it this says what to run instead. A running daemon reads it once restarted
# (`ibus restart`).
# Fcitx5: the addon's description (default: the build tree's, naming the addon library built
# beside penwick-app by its full path) goes into the user's own Fcitx5 data folder, which Fcitx5
# reads as it reads the system's; no system folder and no environment setting is needed. A
# running Fcitx5 lists it once restarted.
# Harmless to run again.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
component=${1:-$here/build/release/packaging/build-tree/penwick.xml}
addon=${2:-$(dirname "$component")/penwick.conf}

install_ibus() {
    folder=/usr/share/ibus/component
    if [ ! -f "$component" ]; then
        echo "install-input-method: $component is missing: build Penwick first" >&2
        return 1
    fi
    if ! command -v ibus-daemon >/dev/null 2>&1; then
        return 0
    fi
    sudo=""
    if [ "$(id -u)" -ne 0 ] && [ ! -w "$folder" ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo="sudo"
        else
            echo "To expand snippets in a Wayland session, register Penwick's input method:"
            echo "  sudo install -m 644 '$component' $folder/penwick.xml && ibus restart"
            return 0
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
}

install_fcitx5() {
    if ! command -v fcitx5 >/dev/null 2>&1; then
        return 0
    fi
    if [ ! -f "$addon" ]; then
        echo "install-input-method: $addon is missing: build Penwick first" >&2
        return 1
    fi
    folder=${XDG_DATA_HOME:-$HOME/.local/share}/fcitx5/addon
    if ! cmp -s "$addon" "$folder/penwick.conf" 2>/dev/null; then
        mkdir -p "$folder"
        install -m 644 "$addon" "$folder/penwick.conf"
        # A running Fcitx5 restarts itself, in its own environment, and loads the addon.
        if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-send >/dev/null 2>&1; then
            dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
                org.fcitx.Fcitx.Controller1.Restart >/dev/null 2>&1 || true
        fi
    fi
    echo "Installed $folder/penwick.conf (Penwick's input method for Fcitx5: add “Penwick” in fcitx5-configtool)"
}

status=0
install_ibus || status=1
install_fcitx5 || status=1
if ! command -v ibus-daemon >/dev/null 2>&1 && ! command -v fcitx5 >/dev/null 2>&1; then
    echo "Penwick's input method needs IBus or Fcitx5 (the Debian package ibus or fcitx5): in a Wayland session snippets expand only in XWayland programs without one."
fi
exit $status
