#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by PeopleSessionTest):
# kavlo DIR, where DIR holds three copies of the astronaut's portrait and a party photo.
# "Imágenes" › "Personas…" opens the people window, whose face pass finds the faces and whose
# grouping then shows them; the astronaut's group, the largest and first, is named "Ana" through
# its menu "¿Quién es?" › "Una persona nueva…" and Return; "personas.json" then holds Ana with
# her samples; her row opens her page, whose "Escribir en IPTC" writes her name into her photos.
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

# Places in the people window (1000 x 700): the first group's menu button, the second row of
# the list, a person's "Escribir en IPTC".
ES_X=357 ES_Y=105 ROW_Y=98 IPTC_X=746 IPTC_Y=38

start_kavlo "$dir"

# "Imágenes" › "Personas…": from the bottom of the menu, the seventh item that can be chosen.
xdotool windowfocus --sync "$window"
open_menu_at 248 8 || echo "images_menu=none"
xdotool key Up Up Up Up Up Up Up Return
sheet=$(timeout 20 xdotool search --sync --onlyvisible --name '^Personas$' | head -n 1)
if [ -z "$sheet" ]; then
    echo "people=none"
    close_kavlo "$close_window"
    exit 1
fi
echo "people=up"
echo "sheet_geometry=$(xdotool getwindowgeometry "$sheet" | tr '\n' ' ')"

# The groups. The first group's "¿Quién es?" button stands only once the faces are found and
# grouped (until the window is drawn, the screen there still shows the main window's
# thumbnails): it is clicked until its menu opens, and the menu is closed again.
grouped=no
for _ in $(seq 80); do
    read -r ox oy <<<"$(sheet_origin)"
    if open_menu_at $((ox + ES_X)) $((oy + ES_Y)) 30; then
        choose_in_menu Escape
        grouped=yes
        break
    fi
done
echo "grouped=$grouped"
# The first group's faces fill the top of the middle area with colours.
colours=0
for _ in $(seq 40); do
    colours=$(colours_in 300 78 260 120)
    [ "${colours:-0}" -gt 400 ] && break
    sleep 0.5
done
echo "group_colours=$colours"
import -window root "$shots-groups.png" 2>/dev/null

# The first group's "¿Quién es?" › "Una persona nueva…", then the name and Return. Once the menu
# is gone the name field has taken its place in the group's header.
read -r ox oy <<<"$(sheet_origin)"
if open_menu_at $((ox + ES_X)) $((oy + ES_Y)); then
    choose_in_menu Down Return || echo "group_menu=stays"
else
    echo "group_menu=none"
fi
click_at 400 "$ES_Y"
xdotool type --delay 50 Ana
xdotool key Return
# The person is stored when it is made and again once the group's faces are its samples: wait
# for the second.
samples=""
for _ in $(seq 100); do
    samples=$(jq -r '.[] | select(.name == "Ana") | .samples | length' "$(people_file)" 2>/dev/null)
    [ -n "$samples" ] && [ "$samples" != 0 ] && break
    sleep 0.2
done
echo "ana_samples=$samples"

# Her row (the second of the list) opens her page, whose header shows her picture at the left.
# The list takes her row some time after she is stored: the row is clicked again every two
# seconds until the picture shows.
picture=0
for tenth in $(seq 200); do
    [ $(((tenth - 1) % 20)) -eq 0 ] && click_at 120 "$ROW_Y"
    picture=$(colours_in 44 44 257 16)
    [ "${picture:-0}" -gt 100 ] && break
    sleep 0.1
done
echo "person_picture_colours=$picture"
wait_still 50 || echo "person_drawn=no"
import -window root "$shots-person.png" 2>/dev/null

# "Escribir en IPTC" closes the window and writes her name into her photos.
click_at "$IPTC_X" "$IPTC_Y"
written=0
for _ in $(seq 120); do
    written=0
    for file in "$dir"/astronaut*.jpg; do
        [ "$(exiftool -s3 -XMP-iptcExt:PersonInImage "$file" 2>/dev/null)" = "Ana" ] && written=$((written + 1))
    done
    [ "$written" -ge 3 ] && break
    sleep 0.5
done
echo "iptc_written=$written"
wait_window 'Personas' hidden 100 || echo "people_window=stays"

close_kavlo "$close_window"
rm -rf "$work"
