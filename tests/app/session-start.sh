# Sourced by the session scripts. start_kavlo starts "$kavlo" on a folder, waits for its window
# and for the folder to be recorded first in "recentFolders" of "$prefs"; it sets pid and window
# and prints "window=up" and "opened=DIR" (or "window=none" and exits). close_kavlo closes the
# window with the script given to it, as the window manager's close button would (again while the
# window stays shown), and prints "exit=CODE" (and "closed=no" when the application did not quit
# within thirty seconds, with where its threads were on the standard error).
# wait_window and open_with_key wait for the application's other windows by their titles;
# open_menu_at and choose_in_menu wait for a menu's window to be shown and gone. wait_for waits
# for any condition; press_until presses a key until its effect is seen; mark_is reads the marks
# a photo's attribute holds; clipboard_is and wait_still look at the clipboard and the screen.

# Where "Elegir carpeta…" of the import sheet lies in the sheet's window (x, y): in its left
# column, under the source caption and the no-card message, which takes two lines at the
# column's width.
choose_folder_x=80
choose_folder_y=${KAVLO_CHOOSE_Y:-207}

wait_for_recent() {
    for _ in $(seq 300); do
        [ "$(jq -r '.recentFolders[0] // empty' "$prefs" 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

start_kavlo() {
    "$kavlo" "$1" &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kavlo$' | head -n 1)
    if [ -z "$window" ]; then
        echo "window=none"
        kill -KILL "$pid"
        exit 1
    fi
    echo "window=up"
    wait_for_recent "$1" && echo "opened=$1"
}

close_kavlo() {
    /usr/bin/python3 "$1" "$window"
    for tenth in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        # Under load a request sent just after a sheet closed was once lost: the window stayed
        # shown with the application idle. While the window is still shown, the request is made
        # again every five seconds, as a user clicks the close button again.
        if [ $((tenth % 50)) -eq 0 ] && xdotool search --onlyvisible --name '^Kavlo$' 2>/dev/null \
            | grep -qx "$window"; then
            /usr/bin/python3 "$1" "$window"
        fi
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "closed=no"
        # Where each thread waits, for the report (the main thread comes last).
        command -v gdb >/dev/null && gdb -p "$pid" -batch -ex "thread apply all bt 14" 2>&1 \
            | grep -E '^(Thread|#)' | cut -c1-160 >&2
        kill -TERM "$pid"
    fi
    wait "$pid"
    echo "exit=$?"
}

# Waits until a window titled exactly TITLE is shown (and prints its id) or, given "hidden", gone;
# at most TENTHS tenths of a second (300 unless given).
wait_window() { # TITLE shown|hidden [TENTHS]
    local id
    for _ in $(seq "${3:-300}"); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        if [ "$2" = shown ] && [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        [ "$2" = hidden ] && [ -z "$id" ] && return 0
        sleep 0.1
    done
    return 1
}

# Presses KEY in the main window until the window titled TITLE is shown, and prints its id. Under
# load the first key can come before the window takes shortcuts, so it is sent again, at most
# three times, ten seconds apart; a second press while the window opens is refused, as only one
# sheet is shown at a time.
open_with_key() { # KEY TITLE
    local id
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$window" key "$1"
        id=$(wait_window "$2" shown 100) && { echo "$id"; return 0; }
    done
    return 1
}

# The number of the application's windows shown (a menu that is open is one of them).
shown_windows() {
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l
}

# Clicks at X Y on the screen, where a click opens a menu, and waits until the menu's window is
# shown, at most TENTHS tenths of a second (300 unless given). Keys sent before it is shown would
# go to the window beneath.
open_menu_at() { # X Y [TENTHS]
    local before
    before=$(shown_windows)
    xdotool mousemove "$1" "$2" click 1
    for _ in $(seq "${3:-300}"); do
        [ "$(shown_windows)" -gt "$before" ] && return 0
        sleep 0.1
    done
    return 1
}

# Presses KEYS in the menu shown, the last choosing an item, and waits until the menu's window is
# gone, at most thirty seconds: by then the item's work has run.
choose_in_menu() { # KEYS...
    local before
    before=$(shown_windows)
    xdotool key "$@"
    for _ in $(seq 300); do
        [ "$(shown_windows)" -lt "$before" ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits at most TENTHS tenths of a second for COMMAND to succeed; it is tried every tenth.
wait_for() { # TENTHS COMMAND...
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Presses KEY in the main window until COMMAND succeeds, at most TENTHS tenths of a second. Under
# load the first press can come before the window takes keys, or before the folder's first photo
# is current, and do nothing: the key is pressed again every two seconds while COMMAND fails. For
# keys that do the same when pressed twice: the menu's rating items (Ctrl+0 to Ctrl+5), not the
# culling keys, which take a mark off again when it is there.
press_until() { # TENTHS KEY COMMAND...
    local tenths=$1 key=$2 tenth
    shift 2
    for tenth in $(seq "$tenths"); do
        [ $(((tenth - 1) % 20)) -eq 0 ] && xdotool windowfocus --sync "$window" key "$key"
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Whether Kavlo has stored marks of FILE: each time it does, even "no marks", it stamps the file
# with an attribute of its own.
was_marked() { # FILE
    getfattr --only-values -n user.com.morvek.kavlo.marked "$1" >/dev/null 2>&1
}

# Whether FIELD of the marks in FILE's attribute ("r" the stars, "c" the colour) is VALUE; a
# missing attribute or field counts as 0.
mark_is() { # FILE FIELD VALUE
    local marks
    marks=$(getfattr --only-values -n user.com.morvek.kavlo.marks "$1" 2>/dev/null) || marks='{}'
    [ "$(jq -r ".$2 // 0" <<<"$marks" 2>/dev/null)" = "$3" ]
}

# Whether the clipboard holds exactly TEXT.
clipboard_is() { # TEXT
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]
}

# Puts TEXT on the clipboard (xclip keeps it there until another program takes the clipboard).
set_clipboard() { # TEXT
    printf '%s' "$1" | xclip -i -selection clipboard >/dev/null 2>&1
}

# Waits until the screen (or its part WxH+X+Y) shows the same picture twice in a row, a tenth of a
# second apart: what was being drawn there is drawn. At most TENTHS tenths of a second.
wait_still() { # TENTHS [REGION]
    local before="" now
    for _ in $(seq "$1"); do
        now=$(import -window root png:- 2>/dev/null \
            | convert png:- ${2:+-crop "$2" +repage} rgb:- 2>/dev/null | md5sum)
        [ -n "$before" ] && [ "$now" = "$before" ] && return 0
        before=$now
        sleep 0.1
    done
    return 1
}
