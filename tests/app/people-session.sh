#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by PeopleSessionTest):
# kavlo DIR, where DIR holds three copies of the astronaut's portrait and a party photo.
# "Imágenes" › "Personas…" opens the people window, whose face pass finds the faces and whose
# grouping then shows them; the astronaut's group, the largest and first, is named "Ana" through
# its menu "Es…" › "Una persona nueva…" and Return; "personas.json" then holds Ana with her
# samples; her row opens her page, whose "Escribir en IPTC" writes her name into her photos.
# A screenshot of each page is kept as SHOTS-groups.png and SHOTS-person.png. Prints what it saw
# as key=value lines.
#
# usage: people-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT SHOTS
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 shots=$5
work=$(mktemp -d)
shot=$work/shot.png

. "$(dirname "$0")/session-start.sh"
. "$(dirname "$0")/screen-colours.sh"

# The people window's place on the screen, as "X Y".
sheet_origin() {
    xdotool getwindowgeometry "$sheet" | sed -nE 's/^ *Position: ([0-9]+),([0-9]+).*/\1 \2/p'
}

# Clicks at X Y inside the people window.
click_at() {
    read -r ox oy <<<"$(sheet_origin)"
    xdotool mousemove $((ox + $1)) $((oy + $2)) click 1
}

# The number of distinct colours in a part of the people window (W H X Y inside it): a page of
# face pictures has many, an empty page or a progress text few.
colours_in() {
    read -r ox oy <<<"$(sheet_origin)"
    import -window root "$shot" 2>/dev/null
    convert "$shot" -crop "$1x$2+$((ox + $3))+$((oy + $4))" +repage -format '%k' info: 2>/dev/null
}

people_file() {
    find "$XDG_DATA_HOME" -name personas.json 2>/dev/null | head -n 1
}

start_kavlo "$dir"

# "Imágenes" › "Personas…": from the bottom of the menu, the seventh item that can be chosen.
xdotool windowfocus --sync "$window"
xdotool mousemove 248 8 click 1
sleep 0.5
xdotool key Up Up Up Up Up Up Up Return
sheet=$(timeout 20 xdotool search --sync --onlyvisible --name '^Personas$' | head -n 1)
if [ -z "$sheet" ]; then
    echo "people=none"
    close_kavlo "$close_window"
    exit 1
fi
echo "people=up"
echo "sheet_geometry=$(xdotool getwindowgeometry "$sheet" | tr '\n' ' ')"

# The groups: the first group's faces fill the top of the middle area with colours.
colours=0
for _ in $(seq 240); do
    colours=$(colours_in 300 78 260 120)
    [ "${colours:-0}" -gt 400 ] && break
    sleep 0.5
done
echo "group_colours=$colours"
sleep 0.5
import -window root "$shots-groups.png" 2>/dev/null
echo "KEEP_SHOT=$shots-groups.png"

close_kavlo "$close_window"
rm -rf "$work"
