#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# UploadSheetSessionTest): kavlo DIR, then Ctrl+Shift+U opens the upload window on the server of
# "envios.json", Ctrl+Return sends the current photo (the window closes), the file is waited for
# on the FTP server and its entry in the sent ledger, and the main window is closed. Prints what
# it saw as key=value lines.
#
# usage: upload-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT ENVIOS_FILE ARRIVAL
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 envios=$5 arrival=$6

. "$(dirname "$0")/session-start.sh"

start_kavlo "$dir"

sheet=$(open_with_key ctrl+shift+u 'Subir')
if [ -n "$sheet" ]; then
    echo "upload=shown"
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    echo "size=${WIDTH}x${HEIGHT}"
    xdotool windowfocus --sync "$sheet" key ctrl+Return
    wait_window 'Subir' hidden && echo "send=hidden"
    for _ in $(seq 600); do
        [ -s "$arrival" ] && break
        sleep 0.1
    done
    [ -s "$arrival" ] && echo "arrived=yes"
    for _ in $(seq 300); do
        [ "$(jq -r '[.sent[]?[]] | length' "$envios" 2>/dev/null)" = 1 ] && break
        sleep 0.1
    done
    echo "ledger=$(jq -r '[.sent[]?[]] | length' "$envios" 2>/dev/null)"
else
    echo "upload=none"
fi

close_kavlo "$close_window"
