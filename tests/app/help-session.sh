#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by HelpSessionTest):
# kavlo DIR, then Ctrl+? in the main window shows the help window (its size and how light it is
# are printed), Esc hides it, Ctrl+? shows it again, then the main window is closed and whether
# the help's frame is in the preference file is printed. Prints what it saw as key=value lines.
#
# usage: help-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4
work=$(mktemp -d)

. "$(dirname "$0")/session-start.sh"

start_kavlo "$dir"

xdotool windowfocus --sync "$window" key ctrl+question
if help=$(wait_window 'Ayuda de Kavlo' shown); then
    echo "help=shown"
    eval "$(xdotool getwindowgeometry --shell "$help")"
    echo "size=${WIDTH}x${HEIGHT}"
    # The page's mean grey, 0 to 100, once it is drawn: a loaded machine may show the window
    # some time before its page.
    lightness=0
    for _ in $(seq 60); do
        import -window "$help" "$work/help.png" 2>/dev/null
        lightness=$(convert "$work/help.png" -colorspace Gray -format '%[fx:int(100*mean)]' info: 2>/dev/null)
        [ "${lightness:-0}" -ge 75 ] && break
        sleep 0.25
    done
    echo "lightness=$lightness"

    xdotool windowfocus --sync "$help" key Escape
    wait_window 'Ayuda de Kavlo' hidden && echo "escape=hidden"

    xdotool windowfocus --sync "$window" key ctrl+question
    wait_window 'Ayuda de Kavlo' shown >/dev/null && echo "again=shown"
fi

close_kavlo "$close_window"
echo "frame=$(jq -r 'has("KavloAyuda")' "$prefs" 2>/dev/null)"
rm -rf "$work"
