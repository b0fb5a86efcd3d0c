#!/bin/sh
# The real program on a display: signed in, a second start hands its "penwick:" link to the first
# and leaves, `penwick --toggle-helper` reaches it, a start on the same data from another runtime
# folder hands over too (and one beside a Penwick that does not answer refuses to run), one that
# cannot reach its display hands over or says why, SIGTERM stops every service in order.
# Usage: shell-e2e.sh <penwick> <sign-in tool>
set -u
penwick=$1
signin=$2
work=$(mktemp -d)
trap 'kill -9 $first 2>/dev/null; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" QT_QPA_PLATFORM=xcb
unset PENWICK_TEST
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL: $*"; echo "--- log"; cat "$work/first.log"; exit 1; }
waitfor() { # pattern, seconds
    i=0
    while ! grep -q -- "$1" "$work/first.log" 2>/dev/null; do
        i=$((i + 1)); [ $i -gt $(($2 * 10)) ] && return 1; sleep 0.1
    done
}

"$signin" || { echo "FAIL: could not sign in to the embedded backends"; exit 1; }
"$penwick" > "$work/first.log" 2>&1 &
first=$!
waitfor "App launched" 20 || fail "no first appearance"
waitfor "Auth settled — configuring workspace & sync" 20 || fail "the stored sign-in was not found"

if [ -n "${PENWICK_SCREENSHOT:-}" ]; then
    sleep 1; import -window root "$PENWICK_SCREENSHOT" || true
fi

start=$(date +%s)
start_ms=$(date +%s%3N)
"$penwick" "penwick://invite?org=o1&id=i1&token=s3cret-token" > "$work/second.log" 2>&1
rc=$?
[ $rc -eq 0 ] || fail "the second start exited with $rc"
echo "the second start took $(( $(date +%s%3N) - start_ms )) ms"
# It waits for the first to answer (a first still starting its web engine on a busy machine takes
# seconds), never past its own deadline of 10 s.
[ $(( $(date +%s) - start )) -le 12 ] || fail "the second start took too long"
grep -q "App launched" "$work/second.log" && fail "the second start ran a program of its own"
waitfor "Received URL {url=penwick://invite}" 5 || fail "the link did not reach the first process"
grep -q "s3cret-token" "$work/first.log" && fail "the invitation token was logged"
kill -0 $first 2>/dev/null || fail "the first process is gone"

# The desktop's own shortcut runs the command: the running Penwick acts, the command leaves.
"$penwick" --toggle-helper > "$work/toggle.log" 2>&1 || fail "--toggle-helper exited with $?"
waitfor "HelperWick command {action=toggle-helper}" 5 || fail "the command did not reach Penwick"
grep -q "App launched" "$work/toggle.log" && fail "the command ran a program of its own"

# A start that cannot reach its display still hands over; Qt used to end it (SIGABRT) first. The
# program itself, as the launcher leaves to it whatever it cannot settle.
for display in "" ":59"; do
    DISPLAY=$display "$(dirname "$penwick")/penwick-app" --close-helper > "$work/nodisplay.log" 2>&1 \
        || fail "with DISPLAY=\"$display\" the hand-over exited with $?: $(cat "$work/nodisplay.log")"
    grep -q -e "App launched" -e "platform plugin" "$work/nodisplay.log" \
        && fail "with DISPLAY=\"$display\" the start ran or told of Qt: $(cat "$work/nodisplay.log")"
done
waitfor "Start request {actions=close-helper, links=0}" 5 || fail "the request without a display did not arrive"
[ "$(grep -c "Start request {actions=close-helper" "$work/first.log")" -eq 2 ] \
    || fail "the requests without a display arrived $(grep -c "actions=close-helper" "$work/first.log") times"

# Same data, another runtime folder (another session): handed over, the library never opened
# twice.
mkdir -p "$work/run2" && chmod 700 "$work/run2"
XDG_RUNTIME_DIR="$work/run2" "$penwick" --show-window > "$work/other.log" 2>&1 \
    || fail "the start from another runtime folder exited with $?"
grep -q -e "App launched" -e "database is locked" "$work/other.log" \
    && fail "the start from another runtime folder opened the library"
waitfor "Start request {actions=show-window, links=0}" 5 || fail "the request did not arrive"

# A Penwick that holds the data but does not answer keeps a later start out, with a reason.
kill -STOP $first
XDG_RUNTIME_DIR="$work/run2" "$penwick" > "$work/stuck.log" 2>&1
rc=$?
kill -CONT $first
[ $rc -eq 1 ] || fail "beside a Penwick that does not answer, a start exited with $rc"
grep -q "does not answer" "$work/stuck.log" || fail "no reason given: $(cat "$work/stuck.log")"
grep -q "App launched" "$work/stuck.log" && fail "a start beside a stuck Penwick ran anyway"

kill -TERM $first
wait $first
rc=$?
[ $rc -eq 0 ] || fail "SIGTERM exit status $rc"
order=$(grep -o -e "Quitting — stopping services" -e "Stopped snippet expansion" \
        -e "Library saved" -e "All services stopped" "$work/first.log" | tr '\n' '|')
[ "$order" = "Quitting — stopping services|Stopped snippet expansion|Library saved|All services stopped|" ] \
    || fail "stop order: $order"

# With no Penwick running and no display, a start says why and leaves.
env -u DISPLAY "$penwick" --show-window > "$work/alone.log" 2>&1
rc=$?
[ $rc -eq 1 ] || fail "without a display or a Penwick, a start exited with $rc: $(cat "$work/alone.log")"
grep -q "Penwick needs a display for its window, and none is set" "$work/alone.log" \
    || fail "no reason given: $(cat "$work/alone.log")"

# With no Penwick running, the command starts one, which acts once its stored sign-in is back.
"$penwick" --toggle-helper > "$work/first.log" 2>&1 &
first=$!
waitfor "Auth settled — configuring workspace & sync" 20 || fail "the stored sign-in was not found"
waitfor "HelperWick command {action=toggle-helper}" 10 || fail "the start did not act on its command"
waitfor "HelperWick triggered — showing" 10 || fail "the command opened no panel"
kill -TERM $first
wait $first
echo "PASS"
