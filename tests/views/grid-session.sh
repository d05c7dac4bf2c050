#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by GridSessionTest):
# kavlo DIR, the magenta photo's cell found on a screenshot, "Estrellas → ★★★" chosen from its
# context menu with the keyboard, then every photo selected (Ctrl+A) and "Copiar nombres de
# archivo" chosen from the same menu, the clipboard read, the window closed. Prints what it saw
# as key=value lines.
#
# usage: grid-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT READ_CLIPBOARD_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 read_clipboard=$5
shot=$(mktemp -d)/shot.png

. "$(dirname "$0")/../app/session-start.sh"

# The box of the magenta picture on the screen, as "W H X Y"; nothing until it is drawn.
find_magenta() {
    import -window root "$shot" 2>/dev/null || return 1
    convert "$shot" -fuzz 12% -fill black +opaque '#ff00ff' -format '%@' info: 2>/dev/null \
        | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/'
}

# Waits until the application shows at least (or, with "-", at most) N windows: the main
# window and its open menus.
wait_windows() {
    for _ in $(seq 100); do
        count=$(xdotool search --onlyvisible --class kavlo 2>/dev/null | wc -l)
        if [ "${1#-}" != "$1" ]; then
            [ "$count" -le "${1#-}" ] && return 0
        else
            [ "$count" -ge "$1" ] && return 0
        fi
        sleep 0.1
    done
    return 1
}

# Opens the context menu at the picture; keys go to the menu once it is up.
open_menu_at() {
    wait_windows -1
    xdotool mousemove "$1" "$2" click 3
    wait_windows 2 || echo "menu=none"
}

rating_of() {
    jq -r ".marks.$1.r // empty" "$dir/.kavlo.json" 2>/dev/null
}

start_kavlo "$dir"

box=""
for _ in $(seq 60); do
    box=$(find_magenta)
    read -r w h x y <<<"${box:-0 0 0 0}"
    [ "${w:-0}" -gt 20 ] && [ "${h:-0}" -gt 20 ] && break
    sleep 0.25
done
echo "picture=$box"
cx=$((x + w / 2))
cy=$((y + h / 2))

# Top-level entries that take the keyboard: 13 down is "Estrellas"; in it, 3 down from
# "Sin estrellas" is "★★★".
open_menu_at "$cx" "$cy"
xdotool key --repeat 13 Down
xdotool key Right
wait_windows 3 || echo "submenu=none"
xdotool key --repeat 3 Down
xdotool key Return
for _ in $(seq 100); do
    [ "$(rating_of img_2)" = "3" ] && break
    sleep 0.1
done
echo "rating=$(rating_of img_2)"

# The key and the click reach the application in this order.
wait_windows -1
xdotool windowfocus --sync "$window" key ctrl+a
# 12 down is "Copiar nombres de archivo".
open_menu_at "$cx" "$cy"
xdotool key --repeat 12 Down
xdotool key Return
clipboard=""
for _ in $(seq 100); do
    clipboard=$(/usr/bin/python3 "$read_clipboard" | base64 -w0)
    [ -n "$clipboard" ] && break
    sleep 0.1
done
echo "clipboard=$clipboard"

close_kavlo "$close_window"
rm -rf "$(dirname "$shot")"
