#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by ExportSessionTest):
# kavlo DIR, every photo selected, Ctrl+Shift+E, Return (the export), then Return (Cerrar); then
# the window closed. With SHOT, a screenshot of the sheet before the export is saved there.
# Prints what it saw as key=value lines.
#
# usage: export-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT [SHOT]
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 shot=${5:-}

. "$(dirname "$0")/../app/session-start.sh"
start_kavlo "$dir"
# The folder's photos are listed by then; give the first one time to become current.
sleep 1

xdotool windowfocus --sync "$window" key ctrl+a
sleep 0.3
xdotool windowfocus --sync "$window" key ctrl+shift+e
sheet=$(timeout 20 xdotool search --sync --onlyvisible --name '^Exportar$' | head -n 1)
if [ -z "$sheet" ]; then
    echo "sheet=none"
else
    echo "sheet=up"
    # The preview renders 150 ms after the sheet appears.
    sleep 1.5
    if [ -n "$shot" ]; then
        import -window root "$shot" && echo "shot=saved"
    fi
    xdotool key Return
    # The run writes its copies, then the result waits for Return.
    for _ in $(seq 100); do
        [ "$(find "$dir/Exportadas" -type f 2>/dev/null | wc -l)" -ge 6 ] && break
        sleep 0.1
    done
    sleep 1
    if [ -n "$shot" ]; then
        import -window root "${shot%.png}-result.png" && echo "result_shot=saved"
    fi
    xdotool key Return
    sleep 1
    if xdotool search --onlyvisible --name '^Exportar$' >/dev/null 2>&1; then
        echo "sheet=stays"
        xdotool key Escape
        sleep 1
    else
        echo "sheet=closed"
    fi
fi

close_kavlo "$close_window"
