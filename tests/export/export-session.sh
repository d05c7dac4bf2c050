#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by ExportSessionTest):
# kavlo DIR, every photo selected, Ctrl+Shift+E, Return (the export), then Return (Cerrar); then
# the window closed. With SHOT, a screenshot of the sheet before the export is saved there.
# Prints what it saw as key=value lines.
#
# usage: export-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT [SHOT]
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 shot=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The scratch screenshot of find_colour (SHOT is the one kept).
look=$work/look.png

. "$(dirname "$0")/../app/session-start.sh"
. "$(dirname "$0")/../app/screen-colours.sh"

# The sheet's part of the screen, as WxH+X+Y.
sheet_region() {
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}

# The sheet's part of the screen shows COLOUR, at least MIN pixels wide.
sheet_shows() { # COLOUR MIN
    local box
    box=$(shot=$look find_colour "$1" "$(sheet_region)")
    read -r w _ _ _ <<<"${box:-0 0 0 0}"
    [ "${w:-0}" -ge "$2" ]
}

copies() {
    find "$dir/Exportadas" -type f -name '*.jpg' 2>/dev/null | wc -l
}

start_kavlo "$dir"
# The folder's photos are listed by then; Ctrl+A, taken before the key after it, selects them
# all. The window may not take shortcuts yet, so the sheet's key is pressed again until the
# sheet shows.
xdotool windowfocus --sync "$window" key ctrl+a
sheet=$(open_with_key ctrl+shift+e 'Exportar')
if [ -z "$sheet" ]; then
    echo "sheet=none"
else
    echo "sheet=up"
    # The preview is rendered a moment after the sheet shows: the first photo's green in it,
    # then the sheet drawn whole.
    wait_for 200 sheet_shows '#00a000' 40 || echo "preview=none"
    wait_still 50 "$(sheet_region)" || echo "sheet_drawn=no"
    if [ -n "$shot" ]; then
        import -window root "$shot" && echo "shot=saved"
    fi
    xdotool windowfocus --sync "$sheet" key Return
    # The run writes its copies, then the result (its green check mark) waits for Return.
    wait_for 300 eval '[ "$(copies)" -ge 6 ]' || echo "copies=$(copies)"
    wait_for 300 sheet_shows '#30d158' 10 || echo "result=none"
    wait_still 50 "$(sheet_region)" || echo "result_drawn=no"
    if [ -n "$shot" ]; then
        import -window root "${shot%.png}-result.png" && echo "result_shot=saved"
    fi
    xdotool windowfocus --sync "$sheet" key Return
    if wait_window 'Exportar' hidden 100; then
        echo "sheet=closed"
    else
        echo "sheet=stays"
        xdotool key Escape
        wait_window 'Exportar' hidden 100 || echo "escape=stays"
    fi
fi

close_kavlo "$close_window"
