#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# FocusOverlaySessionTest): kavlo DIR; the photo's thumbnail double-clicked opens the large
# preview; J shows the clipping colours over its white band, P the focus peaking over its
# stripes, and J again takes the clipping colours away. Prints what it saw as key=value lines.
#
# usage: focus-overlay-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/../app/session-start.sh"

# The box of a colour on the screen, or inside the area "WxH+X+Y" of the screen when one is
# set, as "W H X Y"; nothing when it is not there.
area=""
find_colour() {
    import -window root "$shot" 2>/dev/null || return 1
    local crop=()
    [ -n "$area" ] && crop=(-crop "$area" +repage)
    convert "$shot" "${crop[@]}" -fuzz 10% -fill black +opaque "$1" -format '%@' info: 2>/dev/null \
        | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/'
}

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

# Waits until the colour is gone from the screen; prints "gone" or the box still there.
wait_gone() {
    local box=""
    for _ in $(seq 20); do
        box=$(find_colour "$1")
        read -r w h x y <<<"${box:-0 0 0 0}"
        if [ "${w:-0}" -le 1 ] || [ "${h:-0}" -le 1 ]; then
            echo "gone"
            return 0
        fi
        sleep 0.25
    done
    echo "$box"
    return 1
}

# Red marks over white and green marks over grey, as they are composed on the screen.
red='#ff4949'
green='#41e278'

start_kavlo "$dir"

thumb=$(wait_box '#00a000' 20 420)
echo "thumb=$thumb"
read -r w h x y <<<"${thumb:-0 0 0 0}"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click --repeat 2 --delay 60 1
preview=$(wait_box '#00a000' 500 5000)
echo "preview=$preview"
# From here on only the shown photo counts: its green band is the top third of it.
read -r w h x y <<<"${preview:-0 0 0 0}"
area="${w}x$((3 * h))+${x}+${y}"
echo "red_before=$(wait_gone "$red")"
echo "green_before=$(wait_gone "$green")"

xdotool key j
echo "clipping=$(wait_box "$red" 300 5000)"
xdotool key p
echo "peaking=$(wait_box "$green" 300 5000)"
xdotool key j
echo "red_after=$(wait_gone "$red")"
echo "green_after=$(wait_box "$green" 300 5000)"

close_kavlo "$close_window"
rm -rf "$work"
