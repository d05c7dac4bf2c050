#!/usr/bin/env bash
# Starts Kavlo under Xvfb, waits until its window is up, saves a screenshot of the screen and
# quits Kavlo the way closing its window does.
#
# usage: tools/screenshot.sh OUT.png [kavlo arguments]
#
# Kavlo runs with private settings, caches and runtime folders (so it never hands over to a
# Kavlo already running), unless KAVLO_SCREENSHOT_HOME names a folder to keep them in between
# shots. KAVLO_SCREENSHOT_WAIT (seconds, default 2) is the time left for the window to settle
# (a folder to load) before the shot; KAVLO_SCREEN is the screen size (default 1600x1000);
# KAVLO_BINARY runs another build of kavlo.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
    shift
    out=$1 kavlo=$2
    shift 2
    "$kavlo" "$@" &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kavlo$' | head -n 1) || {
        echo "La ventana de Kavlo no apareció" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    }
    sleep "${KAVLO_SCREENSHOT_WAIT:-2}"
    import -window root "$out"
    /usr/bin/python3 "$(dirname "$0")/close-window.py" "$window"
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
    fi
    wait "$pid"
    exit $?
fi

if [ $# -lt 1 ]; then
    sed -n '5p' "$0" | sed 's/^# //' >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
shift

kavlo=${KAVLO_BINARY:-}
if [ -z "$kavlo" ]; then
    "$root/tools/deps.sh"
    if [ ! -f "$root/build/build.ninja" ]; then
        cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DKAVLO_BUILD_TESTS=OFF >/dev/null
    fi
    cmake --build "$root/build" --target kavlo >/dev/null
    kavlo=$root/build/Kavlo/kavlo
fi

home=${KAVLO_SCREENSHOT_HOME:-}
if [ -z "$home" ]; then
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
fi
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/runtime
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

xvfb-run -a -s "-screen 0 ${KAVLO_SCREEN:-1600x1000}x24" \
    "$root/tools/screenshot.sh" --inside "$out" "$kavlo" "$@"
echo "$out"
