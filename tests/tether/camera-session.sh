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

start_kavlo "$dir"

sheet=$(open_with_key ctrl+shift+t 'Cámara')
if [ -n "$sheet" ]; then
    echo "camera=shown"
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    echo "size=${WIDTH}x${HEIGHT}"
    xdotool windowfocus --sync "$sheet" key Escape
    wait_window 'Cámara' hidden && echo "escape=hidden"
else
    echo "camera=none"
fi

close_kavlo "$close_window"
