# Sourced by the session scripts: starts "$kavlo" on a folder, waits for its window and for the
# folder to be recorded first in "recentFolders" of "$prefs". Sets pid and window; prints
# "window=up" and "opened=DIR" (or "window=none" and exits).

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
