#!/usr/bin/env bash
# One start of the real application on an X server (run under xvfb-run by RecoverySessionTest):
# kavlo DIR, whose window comes up after the rename journal was replayed, then SIGTERM. Prints
# what it saw as key=value lines.
#
# usage: recovery-session.sh KAVLO DIR PREFERENCES_FILE
set -u
kavlo=$1 dir=$2 prefs=$3

. "$(dirname "$0")/../app/session-start.sh"
start_kavlo "$dir"
kill -TERM "$pid"
wait "$pid"
echo "exit=$?"
