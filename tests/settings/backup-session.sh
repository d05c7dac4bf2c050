#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# BackupSessionTest): kavlo DIR with a chosen copies folder and a last automatic copy a day
# old; waits for the daily copy to appear there. Prints what it saw as key=value lines.
#
# usage: backup-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT COPIES_FOLDER
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 copies=$5

. "$(dirname "$0")/../app/session-start.sh"
start_kavlo "$dir"
shown=$(date +%s)

copy=""
for _ in $(seq 1800); do
    copy=$(ls "$copies" 2>/dev/null | grep '^Kavlo copia .*\.zip$' | head -n 1)
    [ -n "$copy" ] && break
    sleep 0.1
done
if [ -n "$copy" ]; then
    echo "copy=$copy"
    echo "seconds=$(( $(date +%s) - shown ))"
    for _ in $(seq 100); do
        [ "$(jq -r '."backup.lastSize" // 0' "$prefs" 2>/dev/null)" != "0" ] && break
        sleep 0.1
    done
    echo "lastSize=$(jq -r '."backup.lastSize" // 0' "$prefs")"
    echo "size=$(stat -c %s "$copies/$copy")"
    unzip -Z1 "$copies/$copy" | grep -qx 'Kavlo copia/preferencias.plist' && echo "plist=yes"
else
    echo "copy=none"
fi
close_kavlo "$close_window"
