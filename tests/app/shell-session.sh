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
# The folder's photos are listed by then; give the first one time to become current.
sleep 1

xdotool windowfocus --sync "$window" key alt+3
sleep 0.2
kill -TERM "$pid"
wait "$pid"
echo "exit=$?"
