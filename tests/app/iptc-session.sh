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

# The box of a colour in the screen's rectangle "W H X Y", as "W H X Y" in screen coordinates;
# nothing when it is not there.
find_colour_in() {
    local cw ch cx cy box w h x y
    read -r cw ch cx cy <<<"$2"
    import -window root "$shot" 2>/dev/null || return 1
    box=$(convert "$shot" -crop "${cw}x${ch}+${cx}+${cy}" +repage -fuzz 12% -fill black \
        +opaque "$1" -format '%@' info: 2>/dev/null \
        | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/')
    [ -n "$box" ] || return 1
    read -r w h x y <<<"$box"
    echo "$w $h $((x + cx)) $((y + cy))"
}

# Waits until the colour's box in the rectangle is between MIN and MAX pixels wide.
wait_box_in() {
    local box=""
    for _ in $(seq 80); do
        box=$(find_colour_in "$1" "$2")
        read -r w h x y <<<"${box:-0 0 0 0}"
        if [ "${w:-0}" -ge "$3" ] && [ "${w:-0}" -le "$4" ] && [ "${h:-0}" -gt 10 ]; then
            echo "$box"
            return 0
        fi
        sleep 0.25
    done
    echo "$box"
    return 1
}

# The geometry of a window as "W H X Y".
geometry_of() {
    xdotool getwindowgeometry --shell "$1" 2>/dev/null \
        | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} /^X/{x=$2} /^Y/{y=$2} END{print w, h, x, y}'
}

start_kavlo "$dir"
# The grid, left of the info panel (whose histogram shows the green photo's green too).
thumb=$(wait_box_in '#00a000' "1100 1000 0 0" 20 420)
echo "thumb=$thumb"
read -r w h x y <<<"${thumb:-0 0 0 0}"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
sleep 0.5

xdotool windowfocus --sync "$window" key ctrl+e
iptc=$(timeout 20 xdotool search --sync --onlyvisible --name '^Datos IPTC$' | head -n 1)
if [ -n "$iptc" ]; then
    echo "iptc=up"
    # The photos tab's thumbnail of the green photo: 46 pixels, inside the window.
    echo "iptcthumb=$(wait_box_in '#00a000' "$(geometry_of "$iptc")" 30 60)"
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
