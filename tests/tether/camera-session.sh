#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# CameraSheetSessionTest): kavlo DIR, then Ctrl+Shift+T in the main window opens the camera
# window (its size is printed), Escape closes it, and the main window is closed. Prints what it
# saw as key=value lines.
#
# usage: camera-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4

. "$(dirname "$0")/../app/session-start.sh"

camera_window() {
    xdotool search --onlyvisible --name '^Cámara$' 2>/dev/null | head -n 1
}

# Waits until the window is shown (and prints its id) or, given "hidden", gone.
wait_camera() {
    local id
    for _ in $(seq 100); do
        id=$(camera_window)
        if [ "$1" = shown ] && [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        [ "$1" = hidden ] && [ -z "$id" ] && return 0
        sleep 0.1
    done
    return 1
}

start_kavlo "$dir"

# Under load the first key can come before the window takes shortcuts: it is sent again (at most
# three times); a second press while the window opens is refused, as only one sheet is shown.
sheet=
for _ in 1 2 3; do
    xdotool windowfocus --sync "$window" key ctrl+shift+t
    sheet=$(wait_camera shown) && break
done
if [ -n "$sheet" ]; then
    echo "camera=shown"
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    echo "size=${WIDTH}x${HEIGHT}"
    xdotool windowfocus --sync "$sheet" key Escape
    wait_camera hidden && echo "escape=hidden"
else
    echo "camera=none"
fi

close_kavlo "$close_window"
