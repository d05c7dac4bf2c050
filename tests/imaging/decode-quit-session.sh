#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by DecodeQuitSessionTest):
# kavlo DIR on a folder of pictures that take seconds each to decode; once a thumbnail thread is
# at work, Alt+3 on the current photo and SIGTERM. Prints whether a decode was running
# ("busy=yes"), the exit code and the milliseconds from the signal to the end of the process.
#
# usage: decode-quit-session.sh KAVLO DIR PREFERENCES_FILE
set -u
kavlo=$1 dir=$2 prefs=$3
# The time to the end is measured, not the sanitizer's leak report after it.
export ASAN_OPTIONS=detect_leaks=0

. "$(dirname "$0")/../app/session-start.sh"
start_kavlo "$dir"

# A thread of the thumbnail queue ("kavlo-thumbs") in the running state. Shell built-ins only,
# so that a look costs no process starts on a busy machine.
decoding() {
    local task comm stat
    for task in /proc/"$pid"/task/*; do
        read -r comm < "$task/comm" 2>/dev/null || continue
        [ "$comm" = "kavlo-thumbs" ] || continue
        read -r stat < "$task/stat" 2>/dev/null || continue
        stat=${stat#*) }
        [ "${stat%% *}" = "R" ] && return 0
    done
    return 1
}
busy=no
for _ in $(seq 600); do
    decoding && { busy=yes; break; }
    sleep 0.05
done
echo "busy=$busy"

# Whether one of the folder's photos passes CHECK (a test of session-start.sh taking the file
# first, and ARGS after it).
some_photo() { # CHECK [ARGS...]
    local check=$1 photo
    shift
    for photo in "$dir"/*.jpg; do
        "$check" "$photo" "$@" && return 0
    done
    return 1
}

# The first photo may not be current yet: "Sin estrellas" (Ctrl+0), which leaves it as it is, is
# pressed until Kavlo has stored a photo's marks. Then Alt+3 on that photo, and the signal once
# its attribute has the three stars.
press_until 300 ctrl+0 some_photo was_marked || echo "current=unseen"
xdotool windowfocus --sync "$window" key alt+3
wait_for 300 some_photo mark_is r 3 || echo "rating=unseen"
# The signal goes while a decode runs. One look can find the thread between two steps of its
# decode (a page fault, a lock) on a busy machine, so it looks again for up to a second.
for _ in $(seq 100); do
    decoding && { echo "stillBusy=yes"; break; }
    sleep 0.01
done
started=$(date +%s%N)
kill -TERM "$pid"
wait "$pid"
echo "exit=$?"
echo "exitMs=$(( ($(date +%s%N) - started) / 1000000 ))"
