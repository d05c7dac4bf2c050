#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by RenameSessionTest):
# kavlo DIR, then (with "all") every photo selected, Ctrl+Shift+R, the name typed over the
# folder's name, Return and Return; then the window closed. Without "all" the sheet works on the
# current photo. Prints what it saw as key=value lines.
#
# usage: rename-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT NAME [all]
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 name=$5 which=${6:-current}

. "$(dirname "$0")/session-start.sh"
start_kavlo "$dir"
# The folder's photos are listed by then; give the first one time to become current.
sleep 1

if [ "$which" = all ]; then
    xdotool windowfocus --sync "$window" key ctrl+a
    sleep 0.3
fi
xdotool windowfocus --sync "$window" key ctrl+shift+r
sheet=$(timeout 20 xdotool search --sync --onlyvisible --name '^Renombrar$' | head -n 1)
if [ -z "$sheet" ]; then
    echo "sheet=none"
else
    echo "sheet=up"
    # The name field has the focus and the folder's name: type over it.
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 20 "$name"
    sleep 0.5
    xdotool key Return
    # The run, then "Listo" (or nothing, when the rename button is disabled).
    sleep 3
    xdotool key Return
    sleep 1
    if xdotool search --onlyvisible --name '^Renombrar$' >/dev/null 2>&1; then
        echo "after_return=open"
        xdotool key Escape
        sleep 1
    fi
    if xdotool search --onlyvisible --name '^Renombrar$' >/dev/null 2>&1; then
        echo "sheet=stays"
    else
        echo "sheet=closed"
    fi
fi

close_kavlo "$close_window"
