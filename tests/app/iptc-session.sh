#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by IPTCWindowSessionTest):
# kavlo DIR; the green photo's thumbnail clicked makes it the current photo; Ctrl+E opens the
# window "Datos IPTC" on its photos tab, whose top row shows the green photo's small thumbnail.
# Prints what it saw as key=value lines.
#
# Without MODE, Escape closes the window.
#
# With MODE "return", the Return key is typed where it must write nothing, and IPTC_FILE (the
# library's iptc.json) tells when each key was taken:
#   - on the templates tab, in the name of the template "Mis datos de autor": " X", Return, "Y";
#     prints name=(the stored name once it ends in "Y", else the last one read);
#   - on the photos tab, "Titular de prueba" and Return in the headline, then "playa" and Return
#     in the keyword entry; prints open=yes while the window is still up and same=yes while the
#     green photo's file is byte for byte what it was;
#   - Ctrl+Return then saves: prints saved=closed once the window has gone.
# The test reads the photo back with exiftool.
#
# usage: iptc-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT [return IPTC_FILE]
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 mode=${5:-} library=${6:-}
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/session-start.sh"
. "$(dirname "$0")/screen-colours.sh"

# The geometry of a window as "WxH+X+Y".
geometry_of() {
    xdotool getwindowgeometry --shell "$1" 2>/dev/null \
        | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} /^X/{x=$2} /^Y/{y=$2} END{print w "x" h "+" x "+" y}'
}

# Clicks at X,Y from the window's top left corner.
click_in() { # WINDOW X Y
    local left top
    read -r _ _ left top <<<"$(geometry_of "$1" | sed 's/[x+]/ /g')"
    xdotool mousemove $((left + $2)) $((top + $3)) click 1
}

# Waits until the first template's stored name is NAME; prints the last name read.
wait_template_name() {
    local name=""
    for _ in $(seq 300); do
        name=$(jq -r '.templates[0].name // empty' "$library" 2>/dev/null)
        [ "$name" = "$1" ] && break
        sleep 0.1
    done
    echo "$name"
}

iptc_shown() {
    [ -n "$(xdotool search --onlyvisible --name '^Datos IPTC$' 2>/dev/null)" ]
}

start_kavlo "$dir"
# The grid, left of the info panel (whose histogram shows the green photo's green too).
thumb=$(wait_box '#00a000' 20 420 1100x1000+0+0)
echo "thumb=$thumb"
read -r w h x y <<<"${thumb:-0 0 0 0}"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1

# The click has chosen the photo by the time the key after it is taken.
iptc=$(open_with_key ctrl+e 'Datos IPTC')
if [ -z "$iptc" ]; then
    echo "iptc=none"
    close_kavlo "$close_window"
    rm -rf "$work"
    exit 0
fi
echo "iptc=up"
# The photos tab's thumbnail of the green photo: 46 pixels, inside the window.
echo "iptcthumb=$(wait_box '#00a000' 30 60 "$(geometry_of "$iptc")")"

if [ "$mode" = return ]; then
    photo=$dir/IMG_1.jpg
    before=$(md5sum <"$photo")
    # Places in the window (1099 by 666 on this screen), from its top left corner: the tab
    # switch's "Plantillas" and "Imágenes", the template's name field, and on the photos tab
    # the headline field and the keyword entry.
    click_in "$iptc" 582 28
    # The name field is there once the tab shows the template, which it selects on showing.
    wait_template_name 'Mis datos de autor' >/dev/null
    click_in "$iptc" 380 88
    xdotool key End
    xdotool type --delay 30 ' X'
    xdotool key Return
    xdotool type --delay 30 'Y'
    echo "name=$(wait_template_name 'Mis datos de autor XY')"

    click_in "$iptc" 443 27
    wait_box '#00a000' 30 60 "$(geometry_of "$iptc")" >/dev/null
    click_in "$iptc" 380 211
    xdotool type --delay 30 'Titular de prueba'
    xdotool key Return
    click_in "$iptc" 380 511
    xdotool type --delay 30 'playa'
    xdotool key Return
    # Typed after the keyword's Return: a text left in the entry is not saved.
    xdotool type --delay 30 'sol'
    iptc_shown && echo "open=yes" || echo "open=no"
    [ "$(md5sum <"$photo")" = "$before" ] && echo "same=yes" || echo "same=no"

    xdotool key ctrl+Return
    wait_window 'Datos IPTC' hidden && echo "saved=closed"
else
    xdotool windowfocus --sync "$iptc" key Escape
    for _ in $(seq 50); do
        iptc_shown || break
        sleep 0.1
    done
    if ! iptc_shown; then
        echo "iptc=closed"
    fi
fi

close_kavlo "$close_window"
rm -rf "$work"
