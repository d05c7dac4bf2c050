#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by EditorSessionTest):
# kavlo DIR on a folder of one JPEG; 7 gives it colour 7, Alt+3 three stars and Ctrl+Alt+E sends
# it to the editor, whose command writes its arguments to LOG and then a line "end". Prints what
# it saw as key=value lines.
#
# usage: editor-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT LOG
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 log=$5

. "$(dirname "$0")/session-start.sh"
start_kavlo "$dir"
# The folder's photo is listed by then; give it time to become current.
sleep 1

xdotool windowfocus --sync "$window" key 7
sleep 0.3
xdotool windowfocus --sync "$window" key alt+3
sleep 0.3
xdotool windowfocus --sync "$window" key ctrl+alt+e
for _ in $(seq 300); do
    [ "$(tail -n 1 "$log" 2>/dev/null)" = end ] && break
    sleep 0.1
done
if [ "$(tail -n 1 "$log" 2>/dev/null)" = end ]; then
    echo "editor=started"
else
    echo "editor=none"
fi

close_kavlo "$close_window"
