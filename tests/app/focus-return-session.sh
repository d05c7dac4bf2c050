#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# FocusReturnSessionTest): kavlo DIR, then each of the IPTC window (Ctrl+E), the contact sheet
# (Archivo › Hoja de contactos en PDF…, from the menu bar), the map (Ctrl+Alt+Shift+L)
# and the help window (Ctrl+?) opened from the main window and closed with Escape. After each
# closes, nothing gives the main window the focus by hand: which window has the X focus is read,
# and a rating key (Ctrl+1 … Ctrl+4) is pressed wherever the focus is, then the rating of the
# first photo's marks attribute read. Prints what it saw as key=value lines, NAME_… for each
# window.
#
# usage: focus-return-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT FIRST_PHOTO
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 first=$5

. "$(dirname "$0")/session-start.sh"

# The rating in the marks attribute of FILE; 0 when it has none.
rating_of() {
    python3 - "$1" <<'EOF'
import json, os, sys
try:
    print(json.loads(os.getxattr(sys.argv[1], "user.com.morvek.kavlo.marks")).get("r", 0))
except (OSError, ValueError):
    print(0)
EOF
}

# Waits until the first photo's rating is STARS, at most thirty seconds.
wait_rating() { # STARS
    for _ in $(seq 300); do
        [ "$(rating_of "$first")" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits until the main window has the X focus, at most thirty seconds.
wait_main_focus() {
    for _ in $(seq 300); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && return 0
        sleep 0.1
    done
    return 1
}

# After the window titled TITLE was opened (its id in $1): Escape closes it, then where the
# focus went and whether Ctrl+STARS landed on the first photo.
close_and_rate() { # ID NAME TITLE STARS
    xdotool windowfocus --sync "$1" key Escape
    wait_window "$3" hidden && echo "$2_closed=yes"
    if wait_main_focus; then
        echo "$2_focus=main"
    else
        echo "$2_focus=$(xdotool getwindowfocus 2>/dev/null)"
    fi
    # No window is focused by hand: the key goes wherever the application left the focus.
    xdotool key "ctrl+$4"
    wait_rating "$4" && echo "$2_key=landed"
}

start_kavlo "$dir"

if id=$(open_with_key ctrl+e 'Datos IPTC'); then
    echo "iptc=shown"
    close_and_rate "$id" iptc 'Datos IPTC' 1
fi

# The contact sheet has no key of its own: a click on "Archivo" (the menu bar's first title, at
# (20, 8)) opens the menu, and once its window is up "Hoja de contactos en PDF…" is its eighth
# item that can be chosen ("Atrás" and "Adelante" are not, with no folder before this one).
xdotool windowfocus --sync "$window"
if open_menu_at 20 8; then
    xdotool key Down Down Down Down Down Down Down Down Return
fi
if id=$(wait_window 'Hoja de contactos' shown); then
    echo "contacts=shown"
    close_and_rate "$id" contacts 'Hoja de contactos' 2
fi

if id=$(open_with_key ctrl+alt+shift+l 'Mapa'); then
    echo "map=shown"
    close_and_rate "$id" map 'Mapa' 3
fi

if id=$(open_with_key ctrl+question 'Ayuda de Kavlo'); then
    echo "help=shown"
    close_and_rate "$id" help 'Ayuda de Kavlo' 4
fi

close_kavlo "$close_window"
