#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by ZoomSessionTest):
# kavlo DIR, where DIR holds one 6000 x 4000 magenta photo with a 200-pixel yellow square. The
# thumbnail double-clicked opens the large view at fit; a click on the square zooms to 100 % with
# the square in the middle and the navigator in the bottom-right corner; a second click returns
# to fit without the navigator; once the folder's sharpness pass has measured the photo, Z zooms
# to 100 % on its focus point, the square. Prints what it saw as key=value lines; boxes are
# "W H X Y" in screen pixels.
#
# usage: zoom-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/session-start.sh"
. "$(dirname "$0")/screen-colours.sh"

# The navigator's thumbnail outside its frame: the magenta darkened by 45 %.
shaded='#8c008c'

start_kavlo "$dir"

thumb=$(wait_box '#ff00ff' 20 420)
echo "thumb=$thumb"
read -r cx cy <<<"$(centre_of "$thumb")"
xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 60 1
view=$(wait_box '#ff00ff' 500 5000)
echo "fit_view=$view"
square=$(wait_box '#ffff00' 4 120)
echo "fit_square=$square"

read -r cx cy <<<"$(centre_of "$square")"
xdotool mousemove "$cx" "$cy" click 1
# At 100 % the navigator shows, the photo fills the image area, and the square is looked for
# above the navigator.
navigator=$(wait_box "$shaded" 100 260)
area=$(wait_box '#ff00ff' 500 5000)
echo "zoom_view=$area"
read -r aw ah ax ay <<<"${area:-0 0 0 0}"
above="${aw}x$((ah > 200 ? ah - 200 : ah))+${ax}+${ay}"
echo "zoom_square=$(wait_box '#ffff00' 196 206 "$above")"
echo "zoom_navigator=$navigator"

# The middle of the view, away from the navigator.
xdotool mousemove $((ax + aw / 2)) $((ay + ah / 2)) click 1
echo "fit_again_square=$(wait_box '#ffff00' 4 120)"
echo "fit_again_navigator=$(wait_gone "$shaded")"

# The pass has measured the photo once its cache file holds it.
for _ in $(seq 120); do
    [ "$(jq 'length' "$XDG_CACHE_HOME/kavlo/nitidez-v10.json" 2>/dev/null || echo 0)" -ge 1 ] && break
    sleep 0.25
done
# Z zooms again: the navigator comes back first.
xdotool key z
echo "key_navigator=$(wait_box "$shaded" 100 260)"
echo "key_view=$(wait_box '#ff00ff' 500 5000)"
echo "key_square=$(find_colour '#ffff00' "$above")"

close_kavlo "$close_window"
rm -rf "$work"
