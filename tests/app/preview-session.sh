#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by PreviewSessionTest):
# kavlo DIR; the green photo's thumbnail double-clicked opens the large preview; Right shows the
# magenta photo large (the screen is kept in SHOT); "3" gives it label 3; Escape returns to the
# grid; the video's thumbnail double-clicked shows its first (red) frame, and its play button
# plays on to the yellow part. Prints what it saw as key=value lines.
#
# usage: preview-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT SHOT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 keep=$5
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/session-start.sh"
. "$(dirname "$0")/screen-colours.sh"

# Waits until the colour's box is between MIN and MAX pixels wide; prints the last box seen.
wait_box() {
    local box=""
    for _ in $(seq 80); do
        box=$(find_colour "$1")
        read -r w h x y <<<"${box:-0 0 0 0}"
        if [ "${w:-0}" -ge "$2" ] && [ "${w:-0}" -le "$3" ] && [ "${h:-0}" -gt 10 ]; then
            echo "$box"
            return 0
        fi
        sleep 0.25
    done
    echo "$box"
    return 1
}

double_click_centre() {
    read -r w h x y <<<"$1"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click --repeat 2 --delay 60 1
}

colour_of() {
    jq -r ".marks.$1.c // empty" "$dir/.kavlo.json" 2>/dev/null
}

start_kavlo "$dir"

thumb=$(wait_box '#00a000' 20 420)
echo "thumb=$thumb"
double_click_centre "$thumb"
echo "preview=$(wait_box '#00a000' 500 5000)"

xdotool key Right
echo "next=$(wait_box '#ff00ff' 500 5000)"
# The picture kept is of the preview once drawn: the screen stays the same.
wait_still 50 || echo "preview_drawn=no"
import -window root "$keep" 2>/dev/null

xdotool key 3
for _ in $(seq 100); do
    [ "$(colour_of img_2)" = "3" ] && break
    sleep 0.1
done
echo "label=$(colour_of img_2)"

xdotool key Escape
echo "grid=$(wait_box '#00a000' 20 420)"

video=$(wait_box '#ff0000' 20 420)
echo "videothumb=$video"
double_click_centre "$video"
# A tall clip fills the height of the player: its picture ends where the controls begin. The
# player is placed from two pictures in a row that agree, so that a frame drawn before its
# layout settled (the thumbnail grown to the preview, say) does not place the click.
player_left() {
    # The player's black ground beside the picture gives its left edge.
    read -r w h x y <<<"${1:-0 0 0 0}"
    convert "$shot" -crop "1600x$((h / 2))+0+$((y + h / 4))" +repage -fuzz 2% -fill white \
        -opaque black -fill black +opaque white -format '%@' info: 2>/dev/null \
        | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\3/'
}
first="" left="" placed=""
for _ in $(seq 80); do
    box=$(wait_box '#ff0000' 60 5000) || { first=$box; break; }
    at=$(player_left "$box")
    [ -n "$at" ] && [ "$box/$at" = "$placed" ] && { first=$box left=$at; break; }
    placed="$box/$at" first=$box
    sleep 0.1
done
echo "first=$first"
echo "player_left=$left"
read -r w h x y <<<"${first:-0 0 0 0}"
# The play button is the first control of the row under the picture.
xdotool mousemove $(( ${left:-0} + 22 )) $((y + h + 17)) click 1
played=$(wait_box '#ffff00' 60 5000)
echo "played=$played"
# When it did not play on: whether the first frame is still there.
[ -z "$played" ] && echo "still=$(find_colour '#ff0000')"

close_kavlo "$close_window"
rm -rf "$work"
