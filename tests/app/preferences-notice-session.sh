#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# PreferencesNoticeSessionTest): kavlo DIR with a preferences file that does not decode. The
# alert "Preferencias dañadas" shows over the main window once launching has finished; Return
# closes it, and the application closes with its window. Prints what it saw as key=value lines.
#
# usage: preferences-notice-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4

. "$(dirname "$0")/session-start.sh"

start_kavlo "$dir"
if notice=$(wait_window "Preferencias dañadas" shown); then
    echo "notice=shown"
    echo "notices=$(xdotool search --onlyvisible --name '^Preferencias dañadas$' 2>/dev/null | wc -l)"
    xdotool windowfocus --sync "$notice" key Return
    wait_window "Preferencias dañadas" hidden && echo "closed_notice=yes"
fi
close_kavlo "$close_window"
