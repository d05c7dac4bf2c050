#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by FocusSessionTest):
# kavlo DIR, where DIR holds two 3000 x 2000 photos (IMG_1 green, IMG_2 magenta) with a
# 100-pixel yellow square in the same place. The folder's sharpness pass fills the cache file;
# Ctrl+A and C compare both photos; a click on the active (left) pane's square zooms both panes
# while they are linked; S frees them and stores "compareLinked" false; the same click then
# zooms the left pane alone; the focus report copied from the menu is on the clipboard while
# the application runs. Prints what it saw as key=value lines; boxes are "W H X Y".
#
# usage: focus-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT CACHE_FILE
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 cache=$5
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/session-start.sh"
. "$(dirname "$0")/screen-colours.sh"

# The part of the screen a pane's box covers, as WxH+X+Y.
region_of() {
    read -r w h x y <<<"$1"
    echo "${w}x${h}+${x}+${y}"
}

start_kavlo "$dir"

entries=0
for _ in $(seq 120); do
    entries=$(jq 'length' "$cache" 2>/dev/null || echo 0)
    [ "${entries:-0}" -ge 2 ] && break
    sleep 0.25
done
echo "cache_entries=$entries"

# C compares what Ctrl+A, taken first, has selected.
xdotool windowfocus --sync "$window" key ctrl+a c
left=$(wait_box '#00a000' 200 800)
right=$(wait_box '#ff00ff' 200 800)
echo "left_pane=$left"
echo "right_pane=$right"
left_region=$(region_of "$left")
right_region=$(region_of "$right")

square=$(wait_box '#ffff00' 4 60 "$left_region")
echo "fit_left_square=$square"
read -r cx cy <<<"$(centre_of "$square")"
xdotool mousemove "$cx" "$cy" click 1
echo "linked_left_square=$(wait_box '#ffff00' 90 110 "$left_region")"
echo "linked_right_square=$(wait_box '#ffff00' 90 110 "$right_region")"

# Back to fit (a click on the active pane), then free the panes.
xdotool mousemove "$cx" "$cy" click 1
wait_box '#ffff00' 4 60 "$right_region" >/dev/null
xdotool key s
stored=""
for _ in $(seq 40); do
    stored=$(jq -r '.compareLinked' "$prefs" 2>/dev/null)
    [ "$stored" = "false" ] && break
    sleep 0.25
done
echo "stored_linked=$stored"

square=$(wait_box '#ffff00' 4 60 "$left_region")
read -r cx cy <<<"$(centre_of "$square")"
xdotool mousemove "$cx" "$cy" click 1
echo "free_left_square=$(wait_box '#ffff00' 90 110 "$left_region")"
# The click that zoomed the left pane has been handled: whatever it did to the right pane is
# drawn once that pane stays the same.
wait_still 50 "$right_region" || echo "right_pane=moving"
echo "free_right_square=$(find_colour '#ffff00' "$right_region")"

# "Imágenes" › "Ráfagas y nitidez" › "Copiar informe de enfoque": the menu's title sits at
# (248, 8) in the window's menu bar; from the bottom of the menu, the submenu is the third item
# up and the report its fifth line.
open_menu_at 248 8 || echo "images_menu=none"
xdotool key Up Up Up Right Down Down Down Down Return
report=""
for _ in $(seq 40); do
    report=$(xclip -o -selection clipboard 2>/dev/null)
    [ -n "$report" ] && break
    sleep 0.25
done
echo "report_first_line=$(head -n 1 <<<"$report")"
echo "report_lines=$(grep -c '' <<<"$report")"

close_kavlo "$close_window"
rm -rf "$work"
