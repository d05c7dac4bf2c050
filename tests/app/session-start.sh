# Sourced by the session scripts. start_kavlo starts "$kavlo" on a folder, waits for its window
# and for the folder to be recorded first in "recentFolders" of "$prefs"; it sets pid and window
# and prints "window=up" and "opened=DIR" (or "window=none" and exits). close_kavlo closes the
# window with the script given to it, as the window manager's close button would, and prints
# "exit=CODE" (and "closed=no" when the application did not quit within ten seconds).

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
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "closed=no"
        kill -TERM "$pid"
    fi
    wait "$pid"
    echo "exit=$?"
}
