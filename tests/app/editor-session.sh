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

# The folder's photo is listed by then, but may not be current yet: "Sin estrellas" (Ctrl+0),
# which leaves it as it is, is pressed until Kavlo has stored the photo's marks. Then 7 and
# Alt+3, each seen on the photo's attribute before the next key (pressed twice, either would take
# its mark off again).
photo=$(find "$dir" -maxdepth 1 -type f -iname '*.jpg' | head -n 1)
press_until 300 ctrl+0 was_marked "$photo" || echo "current=unseen"
xdotool windowfocus --sync "$window" key 7
wait_for 300 mark_is "$photo" c 7 || echo "colour=unseen"
xdotool windowfocus --sync "$window" key alt+3
wait_for 300 mark_is "$photo" r 3 || echo "rating=unseen"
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
