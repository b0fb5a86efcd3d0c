#!/usr/bin/env bash
# Runs a command inside a private D-Bus session and, once it ends, ends every program that session
# started. A session bus starts services on demand (Firefox asks for the desktop portal, which
# starts the document portal), and they outlive the bus: left running, they hold the test's output
# open and the test never finishes.
set -uo pipefail
# Job control puts the session in a process group of its own, which the services it starts stay in.
set -m
# As a desktop session does at login (Debian's Xsession.d/95dbus_update-activation-env), the
# services the bus starts on demand learn the display: a desktop portal that cannot reach it
# keeps GTK programs waiting for their first window.
dbus-run-session -- sh -c '
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        dbus-update-activation-environment DISPLAY XAUTHORITY WAYLAND_DISPLAY 2>/dev/null
    fi
    exec "$@"' private-session "$@" &
session=$!
trap 'kill -TERM -- "-$session" 2>/dev/null' INT TERM
wait "$session"
status=$?
kill -TERM -- "-$session" 2>/dev/null
for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 -- "-$session" 2>/dev/null || exit "$status"
    sleep 0.1
done
kill -KILL -- "-$session" 2>/dev/null
exit "$status"
