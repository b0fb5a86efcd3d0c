#!/bin/sh
# Runs the command with a private PulseAudio server whose only sink is a null sink, so lessons
# play with sound as on a desktop but silently. Without pulseaudio the command runs as it is
# (and lessons play muted).
set -u
if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v pactl >/dev/null 2>&1; then
    exec "$@"
fi
dir=$(mktemp -d)
XDG_RUNTIME_DIR=$dir
export XDG_RUNTIME_DIR
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-null-sink sink_name=penwick_null" -L "module-native-protocol-unix" \
    --log-target=stderr --log-level=error &
pid=$!
tries=0
until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
        echo "with-null-sink: the sound server did not start" >&2
        kill "$pid" 2>/dev/null
        rm -rf "$dir"
        exit 1
    fi
    sleep 0.1
done
PENWICK_EXPECT_SOUND=1
export PENWICK_EXPECT_SOUND
"$@"
rc=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
rm -rf "$dir"
exit "$rc"
