#!/usr/bin/env bash
# Starts the standalone program on the current X display with a throw-away home folder (so its data
# folders are throw-away too) and checks one scenario:
#   window        its main window shows
#   second-start  a second start ends at once with code 0; the first keeps running and shows the
#                 "Another Instance Running" alert
#   quit-signals  SIGTERM and SIGINT end it through its normal quit: code 0, and the settings and
#                 the user data are saved
#   fatal-signal  with the quit signals handled, a fatal signal still writes the crash log and
#                 ends the program by that signal
set -u
program="$1"
scenario="${2:-window}"
if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: run under xvfb-run (the test command does)"; exit 1
fi

homes=()
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    for home in "${homes[@]}"; do rm -rf "$home"; done
}
trap cleanup EXIT

fail() { echo "$1"; [ -n "${2:-}" ] && cat "$2"; exit 1; }

new_home() {
    home="$(mktemp -d /tmp/gravik-standalone-home-XXXXXX)"
    homes+=("$home")
}

# Starts the program in $home; its process id lands in $pid.
start() {
    HOME="$home" "$program" > "$home/$1.log" 2>&1 &
    pid=$!
    pids+=("$pid")
}

# True when the process shows a top-level window of that name (windows of other programs on the
# same display do not count).
shows_window() {
    local name="$1" owner="$2" id
    for id in $(xwininfo -root -tree 2>/dev/null | grep -F "\"$name\":" | awk '{print $1}'); do
        if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $owner\$"; then return 0; fi
    done
    return 1
}

wait_for_window() {
    local name="$1" owner="$2" log="$3"
    for _ in $(seq 1 120); do
        kill -0 "$owner" 2>/dev/null || fail "the program ended early:" "$log"
        shows_window "$name" "$owner" && return 0
        sleep 0.5
    done
    fail "no \"$name\" window after 60 s:" "$log"
}

# Waits up to 60 s for the process to end; its exit code lands in $code.
wait_for_end() {
    local owner="$1" log="$2"
    for _ in $(seq 1 120); do
        if ! kill -0 "$owner" 2>/dev/null; then
            wait "$owner"; code=$?
            return 0
        fi
        sleep 0.5
    done
    fail "still running 60 s after the quit request:" "$log"
}

data="Application Support/Veltrin Software"

case "$scenario" in
window)
    new_home; start first
    wait_for_window "KW Gravik" "$pid" "$home/first.log"
    echo "window shown"
    ;;

second-start)
    new_home; start first; first=$pid
    wait_for_window "KW Gravik" "$first" "$home/first.log"

    start second; second=$pid
    wait_for_end "$second" "$home/second.log"
    [ "$code" -eq 0 ] || fail "the second start ended with code $code:" "$home/second.log"
    ! shows_window "KW Gravik" "$second" || fail "the second start opened a window"

    wait_for_window "Another Instance Running" "$first" "$home/first.log"
    kill -0 "$first" 2>/dev/null || fail "the first instance ended:" "$home/first.log"
    echo "second start ended quietly; the running instance shows the alert"
    ;;

quit-signals)
    for signal in TERM INT; do
        new_home; start first
        wait_for_window "KW Gravik" "$pid" "$home/first.log"

        # Whatever start-up wrote is gone, so that only the quit can have written them.
        settings="$home/.config/Veltrin Software/Settings/Gravik.settings"
        userData="$home/.config/$data/Settings/user"
        rm -f "$settings" "$userData"

        kill -"$signal" "$pid"
        wait_for_end "$pid" "$home/first.log"
        [ "$code" -eq 0 ] || fail "SIG$signal ended it with code $code:" "$home/first.log"
        [ -s "$settings" ] || fail "SIG$signal: no settings file saved"
        [ -s "$userData" ] || fail "SIG$signal: no user data saved"
        echo "SIG$signal: normal quit, settings and user data saved"
    done
    ;;

fatal-signal)
    new_home; start first
    wait_for_window "KW Gravik" "$pid" "$home/first.log"
    kill -SEGV "$pid"
    wait_for_end "$pid" "$home/first.log"
    [ "$code" -eq $((128 + 11)) ] || fail "SIGSEGV ended it with code $code:" "$home/first.log"
    [ -s "$home/.config/$data/crashLog" ] || fail "no crash log written:" "$home/first.log"
    echo "crash log written"
    ;;

*)
    fail "unknown scenario $scenario"
    ;;
esac
exit 0
