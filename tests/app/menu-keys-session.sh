#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# MenuKeysSessionTest): kavlo DIR, then the Images menu's rating keys and the colour keys its
# items show, on the first photo and on the next one, then the window closed. Prints what it
# saw as key=value lines.
#
# usage: menu-keys-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4

. "$(dirname "$0")/session-start.sh"
start_kavlo "$dir"
# The folder's photos are listed by then; give the first one time to become current.
sleep 1

# First photo: "★★★" (Ctrl+3), then the key "Morado  (5)" names.
xdotool windowfocus --sync "$window" key ctrl+3
sleep 0.2
xdotool key 5
sleep 0.2
# Next photo: "★★★★" then "Sin estrellas" (Ctrl+0), then the key of "Amarillo  (2)".
xdotool key Right
sleep 0.2
xdotool key ctrl+4
sleep 0.2
xdotool key ctrl+0
sleep 0.2
xdotool key 2
sleep 0.5

close_kavlo "$close_window"
