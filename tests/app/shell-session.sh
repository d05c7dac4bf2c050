#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by ShellSessionTest):
# kavlo DIR, then a second kavlo DIR2 that hands its folder over (its time is printed, not
# judged), then Alt+3 on the current photo and SIGTERM. Prints what it saw as key=value lines.
#
# usage: shell-session.sh KAVLO DIR DIR2 PREFERENCES_FILE
set -u
kavlo=$1 dir=$2 dir2=$3 prefs=$4

. "$(dirname "$0")/session-start.sh"
start_kavlo "$dir"

started=$(date +%s%N)
timeout 60 "$kavlo" "$dir2"
echo "second=$?"
echo "secondMs=$(( ($(date +%s%N) - started) / 1000000 ))"
wait_for_recent "$dir2" && echo "handedOver=$dir2"

# The folder's photo is listed by then, but may not be current yet: "Sin estrellas" (Ctrl+0),
# which leaves it as it is, is pressed until Kavlo has stored the photo's marks. Then Alt+3, and
# SIGTERM as soon as the photo's attribute has the three stars, while the folder's marks file
# has still to be written.
photo=$(find "$dir2" -maxdepth 1 -type f -name '*.jpg' | sort | head -n 1)
press_until 300 ctrl+0 was_marked "$photo" || echo "current=unseen"
xdotool windowfocus --sync "$window" key alt+3
wait_for 300 mark_is "$photo" r 3 || echo "rating=unseen"
kill -TERM "$pid"
wait "$pid"
echo "exit=$?"
