#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by SearchSessionTest):
# kavlo DIR, where DIR holds two magenta photos and one green one named "playa"; Ctrl+F, typing
# "play" and Return leave only the green photo (the magenta is gone from the grid and the
# preview), and "3" gives it label 3 in the folder's marks file. Prints what it saw as
# key=value lines.
#
# usage: search-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/session-start.sh"
. "$(dirname "$0")/screen-colours.sh"

colour_of() {
    jq -r ".marks[\"$1\"].c // empty" "$dir/.kavlo.json" 2>/dev/null
}

start_kavlo "$dir"
for _ in $(seq 80); do
    [ -n "$(find_colour '#ff00ff')" ] && [ -n "$(find_colour '#00a000')" ] && break
    sleep 0.25
done
echo "before_magenta=$(find_colour '#ff00ff' | head -n 1)"

xdotool windowfocus --sync "$window" key ctrl+f
xdotool type --delay 40 play
xdotool key Return
echo "filtered=$(wait_gone '#ff00ff')"
echo "green=$(find_colour '#00a000' | head -n 1)"

xdotool key 3
for _ in $(seq 100); do
    [ "$(colour_of playa)" = "3" ] && break
    sleep 0.1
done
echo "label=$(colour_of playa)"

close_kavlo "$close_window"
echo "marks=$(jq -c '.marks' "$dir/.kavlo.json" 2>/dev/null)"
rm -rf "$work"
