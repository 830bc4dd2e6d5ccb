#!/usr/bin/env bash
# Starts the standalone program on the current X display, waits for its main window, then quits it.
set -u
program="$1"
if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: run under xvfb-run (the test command does)"; exit 1
fi
home="$(mktemp -d /tmp/gravik-standalone-home-XXXXXX)"
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT

HOME="$home" "$program" > "$home/out.log" 2>&1 &
pid=$!

for _ in $(seq 1 60); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended early:"; cat "$home/out.log"; exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -q '"KW Gravik"'; then
        echo "window shown"
        kill -TERM "$pid"
        exit 0
    fi
    sleep 1
done
echo "no window after 60 s:"; cat "$home/out.log"; exit 1
