#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by the preselection's
# session test): kavlo DIR, where DIR holds dated repeats. Ctrl+Shift+P opens the preselection
# window and Return starts the run; the session waits until the first photo's marks attribute
# holds a colour, then closes the window. Prints what it saw as key=value lines.
#
# usage: preselect-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT FIRST_PHOTO
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 first=$5

. "$(dirname "$0")/../tests/app/session-start.sh"

has_colour() {
    /usr/bin/python3 - "$1" <<'PY'
import json, os, sys
try:
    marks = json.loads(os.getxattr(sys.argv[1], 'user.com.morvek.kavlo.marks'))
except OSError:
    sys.exit(1)
sys.exit(0 if 'c' in marks else 1)
PY
}

start_kavlo "$dir"
sleep 1
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+shift+p
sheet=$(timeout 20 xdotool search --sync --onlyvisible --name '^Preselección$' | head -n 1)
if [ -z "$sheet" ]; then
    echo "sheet=none"
    close_kavlo "$close_window"
    exit 1
fi
echo "sheet=up"
xdotool windowfocus --sync "$sheet"
xdotool key Return

coloured=no
for _ in $(seq 300); do
    if has_colour "$first"; then
        coloured=yes
        break
    fi
    sleep 0.1
done
echo "coloured=$coloured"
if xdotool search --onlyvisible --name '^Preselección$' >/dev/null 2>&1; then
    echo "sheet_after=up"
else
    echo "sheet_after=gone"
fi
close_kavlo "$close_window"
