#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by ShellSessionTest):
# kavlo DIR, which is then stopped (SIGSTOP) so that it answers nothing, as a hung instance would;
# a second kavlo DIR2 must not hand its folder to it and wait for ever, but open its own window
# on DIR2 (its time is printed, not judged). Both are then ended. Prints what it saw as key=value
# lines.
#
# usage: handoff-session.sh KAVLO DIR DIR2 PREFERENCES_FILE
set -u
kavlo=$1 dir=$2 dir2=$3 prefs=$4

. "$(dirname "$0")/session-start.sh"
start_kavlo "$dir"
first=$pid

kill -STOP "$first"
started=$(date +%s%N)
"$kavlo" "$dir2" &
second=$!
for _ in $(seq 600); do
    own=$(xdotool search --onlyvisible --pid "$second" --name '^Kavlo$' 2>/dev/null | head -n 1)
    [ -n "$own" ] && break
    kill -0 "$second" 2>/dev/null || break
    sleep 0.1
done
if [ -n "$own" ]; then
    echo "second=up"
    echo "secondMs=$(( ($(date +%s%N) - started) / 1000000 ))"
    wait_for_recent "$dir2" && echo "secondOpened=$dir2"
else
    echo "second=none"
fi

kill -CONT "$first"
kill -TERM "$second" "$first"
wait "$second"
echo "secondExit=$?"
wait "$first"
echo "firstExit=$?"
