#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by
# OtherFilesSessionTest): kavlo DIR with "gridOtherFiles" on, a screenshot once the blue photo
# and the other file's yellow thumbnail are drawn, the window closed. Prints the boxes found
# as "W H X Y" and what happened, as key=value lines.
#
# usage: other-files-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4
shot=$(mktemp -d)/shot.png

. "$(dirname "$0")/session-start.sh"

# The box of the given colour on the last screenshot below the window's bars (whose colour
# chips would match too), as "W H X Y" in screen pixels; nothing when absent.
box_of() {
    convert "$shot" -crop 1600x880+0+120 +repage -fuzz 10% -fill black +opaque "$1" \
        -format '%@' info: 2>/dev/null \
        | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/' \
        | awk 'NF == 4 { print $1, $2, $3, $4 + 120 }'
}

big_enough() {
    read -r w h _ _ <<<"${1:-0 0 0 0}"
    [ "${w:-0}" -gt 20 ] && [ "${h:-0}" -gt 20 ]
}

start_kavlo "$dir"

photo="" other=""
for _ in $(seq 40); do
    if import -window root "$shot" 2>/dev/null; then
        photo=$(box_of '#2040c0')
        # The thumbnail's yellow as the cell draws it, at 85 % over the dark cell.
        other=$(box_of '#dfdf07')
        big_enough "$photo" && big_enough "$other" && break
    fi
    sleep 0.25
done
echo "photo=$photo"
echo "other=$other"

close_kavlo "$close_window"
