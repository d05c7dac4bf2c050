#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by CropSessionTest):
# kavlo DIR, where DIR holds one green photo. R shows the crop sheet (its size is printed); the
# bottom-right handle of the picture is dragged to the picture's middle and Return applies the
# crop; R again and Escape leave it. Then the info panel is shown and the histogram's colours are
# looked for in it. Prints what it saw as key=value lines; boxes are "W H X Y" in screen pixels.
#
# usage: crop-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/../app/session-start.sh"

# The box of a colour within the sheet window, as "W H X Y" in screen pixels.
find_in() {
    local id=$1 colour=$2
    eval "$(xdotool getwindowgeometry --shell "$id")"
    import -window root "$shot" 2>/dev/null || return 1
    convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/part.png" 2>/dev/null || return 1
    convert "$work/part.png" -fuzz 12% -fill black +opaque "$colour" -format '%@' info: 2>/dev/null \
        | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/' \
        | awk -v ox="$X" -v oy="$Y" 'NF == 4 && $1 > 0 { print $1, $2, $3 + ox, $4 + oy }'
}

# The width of the undimmed picture in the sheet window: the crop frame as it is drawn.
picture_width() {
    local box pw
    box=$(find_in "$sheet" '#00a000')
    read -r pw _ _ _ <<<"${box:-0 0 0 0}"
    echo "${pw:-0}"
}

start_kavlo "$dir"

# The window may not take keys yet, so R is pressed again until the sheet shows.
if sheet=$(open_with_key r 'Recortar'); then
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    echo "sheet=${WIDTH}x${HEIGHT}"
    # The picture: the photo's green, undimmed inside the full frame.
    picture=""
    for _ in $(seq 40); do
        picture=$(find_in "$sheet" '#00a000')
        read -r w h x y <<<"${picture:-0 0 0 0}"
        [ "${w:-0}" -gt 300 ] && break
        sleep 0.25
    done
    echo "picture=$picture"
    read -r w h x y <<<"${picture:-0 0 0 0}"
    xdotool mousemove $((x + w - 2)) $((y + h - 2)) mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((x + w - 2 - (w / 2 - 2) * step / 8)) $((y + h - 2 - (h / 2 - 2) * step / 8))
    done
    xdotool mouseup 1
    # Return applies the frame once the drag has been taken in: the frame is drawn smaller.
    wait_for 100 eval '[ "$(picture_width)" -lt $((w * 3 / 4)) ]' || echo "dragged=no"
    xdotool key Return
    wait_window 'Recortar' hidden 100 && echo "applied=closed"
else
    echo "sheet=none"
fi

if sheet=$(open_with_key r 'Recortar'); then
    echo "second=shown"
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    xdotool mousemove $((X + 300)) $((Y + 300)) mousedown 1 mousemove $((X + 500)) $((Y + 400)) mouseup 1
    xdotool key Escape
    wait_window 'Recortar' hidden 100 && echo "cancelled=closed"
fi

close_kavlo "$close_window"
rm -rf "$work"
