#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by ClientSheetTest):
# kavlo DIR, where DIR holds DSC_0412.jpg and DSC_0600.jpg; Ctrl+Shift+K opens the client
# selection window, a typed message leaves three numbers missing, and "Copiar las que no están"
# (reached with Tab from the message) puts them on the clipboard, read back with xclip. Escape
# closes the window. Prints what it saw as key=value lines.
#
# usage: client-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4

. "$(dirname "$0")/../tests/app/session-start.sh"

start_kavlo "$dir"
# The command is refused until the folder's photos are there: ask again until the window shows.
sheet=""
deadline=$((SECONDS + 40))
while [ -z "$sheet" ] && [ "$SECONDS" -lt "$deadline" ]; do
    xdotool windowfocus --sync "$window" key ctrl+shift+k
    sheet=$(timeout 3 xdotool search --sync --onlyvisible --name '^Selección del cliente$' \
        | head -n 1)
done
echo "sheet=${sheet:-none}"
if [ -z "$sheet" ]; then
    close_kavlo "$close_window"
    exit 1
fi
xdotool windowfocus --sync "$sheet"
xdotool type --delay 30 'Me quedo con la 0412, 0415'
xdotool key Return
xdotool type --delay 30 'DSC_9533 y la 600-601'
# From the message: "Pegar", "Borrar", then "Copiar las que no están".
xdotool key Tab Tab Tab space
copied=""
deadline=$((SECONDS + 20))
while [ -z "$copied" ] && [ "$SECONDS" -lt "$deadline" ]; do
    copied=$(timeout 2 xclip -o -selection clipboard 2>/dev/null)
    [ -n "$copied" ] || sleep 0.2
done
echo "copied=$copied"
xdotool key Escape
for _ in $(seq 100); do
    [ -z "$(xdotool search --onlyvisible --name '^Selección del cliente$' 2>/dev/null)" ] && break
    sleep 0.1
done
if [ -z "$(xdotool search --onlyvisible --name '^Selección del cliente$' 2>/dev/null)" ]; then
    echo "sheet_closed=yes"
else
    echo "sheet_closed=no"
fi
close_kavlo "$close_window"
