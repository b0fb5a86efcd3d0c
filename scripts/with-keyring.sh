#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring, so Secret Service
# tests use a throwaway keyring and never the user's.
set -euo pipefail
if [ -z "${PENWICK_KEYRING_INNER:-}" ]; then
    export PENWICK_KEYRING_INNER=1
    exec "$(dirname "$0")/private-session.sh" "$0" "$@"
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# --login creates the "login" keyring with the password read from stdin (empty here) and unlocks
# it, so storing a secret never asks a prompter that has no display to show on.
eval "$(printf '\n' | gnome-keyring-daemon --daemonize --login --components=secrets 2>/dev/null)"
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
export GNOME_KEYRING_CONTROL
"$@"
