#!/bin/sh
# Runs a command on an X display of its own with a real window manager
# (openbox), for the GUI tests that need one: which window gets the
# keyboard and where windows stand are the window manager's doing, and a
# bare X server does both differently. Usage: run-under-openbox.sh CMD ARGS...
# The display's number is the X server's free choice; the command starts
# only once openbox manages the screen, and everything started here ends
# with the command.
set -eu
work=$(mktemp -d /tmp/wrenlix-openbox-XXXXXX)
xvfb=""
wm=""
finish() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT INT TERM

# Waits until FILE exists and is not empty, while process PID lives;
# otherwise says that WHAT did not start, with its LOG, and fails.
wait_for() {
    tries=0
    while [ ! -s "$1" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 400 ] || ! kill -0 "$2" 2>/dev/null; then
            echo "$3 did not start:" >&2
            cat "$4" >&2
            exit 1
        fi
        sleep 0.05
    done
}

# The server writes the number of the display it took.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for "$work/display" "$xvfb" Xvfb "$work/xvfb.log"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --startup "sh -c 'echo up > $work/wm-ready'" >"$work/openbox.log" 2>&1 &
wm=$!
wait_for "$work/wm-ready" "$wm" openbox "$work/openbox.log"

status=0
"$@" || status=$?
exit "$status"
