#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# SettingsSessionTest): kavlo DIR, Ctrl+, for the settings window, Shift+Esc in it, then Esc in
# it, then the main window closed. Prints what it saw as key=value lines.
#
# usage: settings-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4

. "$(dirname "$0")/session-start.sh"
start_kavlo "$dir"

settings_shown() {
    xdotool search --onlyvisible --name '^Ajustes$' 2>/dev/null | head -n 1
}

xdotool windowfocus --sync "$window" key ctrl+comma
settings=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ajustes$' | head -n 1)
if [ -z "$settings" ]; then
    echo "settings=none"
    close_kavlo "$close_window"
    exit 1
fi
echo "settings=open"

# Shift+Esc in the settings window, then the main window's key for the folder column, which
# stores "showSidebar". Keys are handled in the order they come, so once the stored value has
# changed the Shift+Esc before it has been handled too.
sidebar=$(jq -r '.showSidebar | tostring' "$prefs")
xdotool windowfocus --sync "$settings" key shift+Escape
xdotool windowfocus --sync "$window" key ctrl+super+s
for _ in $(seq 100); do
    [ "$(jq -r '.showSidebar | tostring' "$prefs" 2>/dev/null)" != "$sidebar" ] && echo "marker=seen" && break
    sleep 0.1
done
[ -n "$(settings_shown)" ] && echo "afterShiftEsc=open" || echo "afterShiftEsc=closed"

xdotool windowfocus --sync "$settings" key Escape
for _ in $(seq 100); do
    [ -z "$(settings_shown)" ] && break
    sleep 0.1
done
[ -n "$(settings_shown)" ] && echo "afterEsc=open" || echo "afterEsc=closed"
# The main window is still there.
xdotool search --onlyvisible --name '^Kavlo$' >/dev/null && echo "main=open"

close_kavlo "$close_window"
