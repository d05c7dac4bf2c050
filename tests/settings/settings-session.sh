#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# SettingsWindowSessionTest), with "acerca" stored as the settings pane: kavlo DIR; Ctrl+, opens
# the settings window at its size with the last button of the list selected; Shift+Esc in it,
# then a click on the first button, which stores "general"; Esc closes the window; Ctrl+, opens
# it again with the first button selected; Esc closes it. Prints what it saw as key=value lines;
# a selected button is told by its accent marker, as "row=Y" (from the window's top).
#
# usage: settings-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4
work=$(mktemp -d)
shot=$work/shot.png
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/../app/session-start.sh"
. "$(dirname "$0")/../app/screen-colours.sh"

# The interface's accent.
accent='#29A1A6'

# The top of the accent box in the list column of the settings window, from the window's top,
# once two looks in a row agree: a window just shown can still be placed or painted anew.
selected_row() {
    local box row last=""
    for _ in $(seq 20); do
        eval "$(xdotool getwindowgeometry --shell "$settings")"
        box=$(wait_box "$accent" 3 200 "200x${HEIGHT}+${X}+${Y}") || return 1
        read -r _ _ _ y <<<"$box"
        row=$((y - Y))
        [ "$row" = "$last" ] && break
        last=$row
        sleep 0.2
    done
    echo "$row"
}

stored_tab() {
    jq -r '.settingsTab // empty' "$prefs" 2>/dev/null
}

start_kavlo "$dir"

settings=$(open_with_key ctrl+comma Ajustes)
if [ -z "$settings" ]; then
    echo "settings=none"
    close_kavlo "$close_window"
    exit 1
fi
echo "settings=open"
eval "$(xdotool getwindowgeometry --shell "$settings")"
echo "size=${WIDTH}x${HEIGHT}"
echo "stored_row=$(selected_row)"

# Shift+Esc, then a click on the first button. Events are handled in the order they come, so
# once "general" is stored the Shift+Esc before it has been handled too.
xdotool windowfocus --sync "$settings" key shift+Escape
xdotool mousemove --sync $((X + 100)) $((Y + 30)) click 1
for _ in $(seq 100); do
    [ "$(stored_tab)" = general ] && break
    sleep 0.1
done
echo "stored=$(stored_tab)"
wait_window Ajustes shown 1 >/dev/null && echo "afterShiftEsc=open" || echo "afterShiftEsc=closed"
echo "chosen_row=$(selected_row)"

xdotool windowfocus --sync "$settings" key Escape
wait_window Ajustes hidden 100 && echo "afterEsc=closed" || echo "afterEsc=open"

settings=$(open_with_key ctrl+comma Ajustes)
if [ -n "$settings" ]; then
    eval "$(xdotool getwindowgeometry --shell "$settings")"
    echo "reopened_row=$(selected_row)"
    xdotool windowfocus --sync "$settings" key Escape
    wait_window Ajustes hidden 100 || echo "closedAgain=no"
fi
# The main window is still there.
xdotool search --onlyvisible --name '^Kavlo$' >/dev/null && echo "main=open"

close_kavlo "$close_window"
