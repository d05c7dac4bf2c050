#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# AdvancedSearchSessionTest): kavlo DIR, then Ctrl+Alt+F opens the advanced search window over
# the folder; its size, the box of the accent colour inside it (the section headings of the side
# column and the selected scope tile) and whether Escape closes it are printed as key=value lines.
#
# usage: advanced-search-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/session-start.sh"
. "$(dirname "$0")/screen-colours.sh"

start_kavlo "$dir"
xdotool windowfocus --sync "$window" key ctrl+alt+f
sheet=$(timeout 20 xdotool search --sync --onlyvisible --name '^Búsqueda avanzada$' | head -n 1)
if [ -z "$sheet" ]; then
    echo "sheet=none"
else
    echo "sheet=up"
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    echo "size=${WIDTH}x${HEIGHT}"
    # The window is drawn once it stays the same.
    wait_still 50 "${WIDTH}x${HEIGHT}+${X}+${Y}" || echo "sheet_drawn=no"
    echo "accent=$(find_colour '#29a1a6' "${WIDTH}x${HEIGHT}+${X}+${Y}" | head -n 1)"
    echo "sheet_x=$X"
    xdotool windowfocus --sync "$sheet" key Escape
    if wait_window 'Búsqueda avanzada' hidden 50; then
        echo "closed=yes"
    else
        echo "closed=no"
    fi
fi

close_kavlo "$close_window"
rm -rf "$work"
