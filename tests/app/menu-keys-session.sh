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

# Each key is followed by the wait for its mark on the photo's attribute; a key that is not seen
# to act is reported. The folder's photos are listed by then, but the first may not be current
# yet: Ctrl+3 is pressed until the first photo has three stars.
a=$dir/A.jpg b=$dir/B.jpg
# First photo: "★★★" (Ctrl+3), then the key "Morado  (5)" names.
press_until 300 ctrl+3 mark_is "$a" r 3 || echo "first_rating=unseen"
xdotool windowfocus --sync "$window" key 5
wait_for 300 mark_is "$a" c 5 || echo "first_colour=unseen"
# Next photo: "★★★★" then "Sin estrellas" (Ctrl+0), then the key of "Amarillo  (2)".
xdotool windowfocus --sync "$window" key Right ctrl+4
wait_for 300 mark_is "$b" r 4 || echo "next_rating=unseen"
xdotool windowfocus --sync "$window" key ctrl+0
wait_for 300 mark_is "$b" r 0 || echo "next_no_rating=unseen"
xdotool windowfocus --sync "$window" key 2
wait_for 300 mark_is "$b" c 2 || echo "next_colour=unseen"

close_kavlo "$close_window"
