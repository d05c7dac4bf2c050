#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by RenameSessionTest):
# kavlo DIR, then (with "all") every photo selected, Ctrl+Shift+R, the name typed over the
# folder's name, Return and Return; then the window closed. Without "all" the sheet works on the
# current photo. Prints what it saw as key=value lines.
#
# usage: rename-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT NAME [all]
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 name=$5 which=${6:-current}
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/session-start.sh"
. "$(dirname "$0")/screen-colours.sh"

# The orange of the sheet's conflict count and of the rows that would take a name in use.
conflict='#ff9f0a'

# The sheet's part of the screen, as WxH+X+Y.
sheet_box() {
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}
start_kavlo "$dir"

# The folder's photos are listed by then; Ctrl+A, taken before the key after it, selects them
# all. The first photo may not be current yet, so the sheet's key is pressed again until the
# sheet shows.
[ "$which" = all ] && xdotool windowfocus --sync "$window" key ctrl+a
sheet=$(open_with_key ctrl+shift+r 'Renombrar')
if [ -z "$sheet" ]; then
    echo "sheet=none"
else
    echo "sheet=up"
    # The name field has the focus and the folder's name: the name is typed over it until the
    # field holds it whole (copied, it is on the clipboard).
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$sheet" key ctrl+a
        xdotool type --delay 20 "$name"
        set_clipboard "-"
        xdotool key ctrl+a ctrl+c
        wait_for 50 clipboard_is "$name" && break
    done
    clipboard_is "$name" || echo "name_field=other"
    # Return renames once the sheet has checked the names against the folder (the button waits
    # until then), then "Listo" takes the next Return and closes the sheet; during the run Return
    # does nothing. So Return is pressed every second until the sheet closes, but no longer once
    # the sheet has shown a conflict and a Return has been taken while the name field still held
    # the name: the rename button is disabled then, and the sheet stays.
    listing=$(ls -A "$dir")
    for tenth in $(seq 600); do
        wait_window 'Renombrar' hidden 1 && break
        if [ $(((tenth - 1) % 10)) -eq 0 ]; then
            if [ "$(ls -A "$dir")" = "$listing" ] && [ -n "$(find_colour "$conflict" "$(sheet_box)")" ]; then
                set_clipboard "-"
                xdotool windowfocus --sync "$sheet" key Return ctrl+a ctrl+c
                wait_for 50 clipboard_is "$name" && break
            else
                xdotool windowfocus --sync "$sheet" key Return
            fi
        fi
    done
    if xdotool search --onlyvisible --name '^Renombrar$' >/dev/null 2>&1; then
        echo "after_return=open"
        xdotool windowfocus --sync "$sheet" key Escape
        wait_window 'Renombrar' hidden 100
    fi
    if xdotool search --onlyvisible --name '^Renombrar$' >/dev/null 2>&1; then
        echo "sheet=stays"
    else
        echo "sheet=closed"
    fi
fi

close_kavlo "$close_window"
rm -rf "$work"
