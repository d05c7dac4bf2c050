#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by IPTCWindowSessionTest):
# kavlo DIR; the green photo's thumbnail clicked makes it the current photo; Ctrl+E opens the
# window "Datos IPTC" on its photos tab, whose top row shows the green photo's small thumbnail;
# Escape closes the window. Prints what it saw as key=value lines.
#
# usage: iptc-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/session-start.sh"
. "$(dirname "$0")/screen-colours.sh"

# The geometry of a window as "WxH+X+Y".
geometry_of() {
    xdotool getwindowgeometry --shell "$1" 2>/dev/null \
        | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} /^X/{x=$2} /^Y/{y=$2} END{print w "x" h "+" x "+" y}'
}

start_kavlo "$dir"
# The grid, left of the info panel (whose histogram shows the green photo's green too).
thumb=$(wait_box '#00a000' 20 420 1100x1000+0+0)
echo "thumb=$thumb"
read -r w h x y <<<"${thumb:-0 0 0 0}"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
sleep 0.5

xdotool windowfocus --sync "$window" key ctrl+e
iptc=$(timeout 20 xdotool search --sync --onlyvisible --name '^Datos IPTC$' | head -n 1)
if [ -n "$iptc" ]; then
    echo "iptc=up"
    # The photos tab's thumbnail of the green photo: 46 pixels, inside the window.
    echo "iptcthumb=$(wait_box '#00a000' 30 60 "$(geometry_of "$iptc")")"
    xdotool windowfocus --sync "$iptc" key Escape
    for _ in $(seq 50); do
        [ -z "$(xdotool search --onlyvisible --name '^Datos IPTC$' 2>/dev/null)" ] && break
        sleep 0.1
    done
    if [ -z "$(xdotool search --onlyvisible --name '^Datos IPTC$' 2>/dev/null)" ]; then
        echo "iptc=closed"
    fi
else
    echo "iptc=none"
fi

close_kavlo "$close_window"
rm -rf "$work"
