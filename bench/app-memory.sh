#!/usr/bin/env bash
# One memory session on an X server (run under xvfb-run by BM_AppMemory): the real application
# is started on FOLDER, left until it has settled (its window shown, then no more than 5 % of one
# processor used over 4 s: the first screen made and the folder's loads done), and its resident
# memory read; then the same for geeqie on the same folder, as a plain image viewer. The caller
# has set the XDG folders; geeqie gets a home of its own in WORK. Prints key=value lines:
#   kavlo.rss=KB, kavlo.anon=KB, kavlo.file=KB, kavlo.settleS=S   (and the same for geeqie)
#   kavlo=none | geeqie=none      the window did not come up
#   kavlo.settled=no              still at work after LIMIT seconds (the memory is read then)
#
# usage: app-memory.sh KAVLO FOLDER WORK LIMIT
set -u
kavlo=$1 folder=$2 work=$3 limit=$4
ticks=$(getconf CLK_TCK)

# The processor time of PID so far, in clock ticks (user and system).
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0
}

# Waits until PID has used at most 5 % of one processor over the last 4 s, at least 3 s after
# its window came up, or LIMIT seconds; prints NAME.settleS, then the memory lines.
settle_and_read() { # NAME PID
    local name=$1 pid=$2 start now samples=() settled=no
    start=$(date +%s.%N)
    for _ in $(seq $((limit * 2))); do
        kill -0 "$pid" 2>/dev/null || break
        samples+=("$(cpu_ticks "$pid")")
        local n=${#samples[@]}
        # Eight samples half a second apart span 4 s.
        if [ "$n" -ge 8 ]; then
            local used=$((samples[n - 1] - samples[n - 8]))
            # 5 % of 3.5 s of one processor.
            if [ $((used * 1000)) -le $((ticks * 175)) ]; then
                settled=yes
                break
            fi
        fi
        sleep 0.5
    done
    now=$(date +%s.%N)
    echo "$name.settleS=$(echo "$now - $start" | bc)"
    # The screen as it was read, when asked for (KAVLO_MEMORY_SHOTS: a folder).
    [ -n "${KAVLO_MEMORY_SHOTS:-}" ] && import -window root "$KAVLO_MEMORY_SHOTS/$name.png" 2>/dev/null
    [ "$settled" = yes ] || echo "$name.settled=no"
    awk -v name="$name" '/^VmRSS:/ { print name ".rss=" $2 }
        /^RssAnon:/ { print name ".anon=" $2 } /^RssFile:/ { print name ".file=" $2 }' \
        "/proc/$pid/status"
}

stop() { # PID
    kill -TERM "$1" 2>/dev/null
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# ---- Kavlo: the grid of the folder, the sharpness pass left off as in the other sessions ------
mkdir -p "$XDG_CONFIG_HOME/kavlo"
echo '{"analyzeSharpness": false}' > "$XDG_CONFIG_HOME/kavlo/preferences.json"
"$kavlo" "$folder" >/dev/null 2>&1 &
pid=$!
if timeout 60 xdotool search --sync --onlyvisible --name '^Kavlo$' >/dev/null 2>&1; then
    settle_and_read kavlo "$pid"
else
    echo "kavlo=none"
fi
stop "$pid"

# ---- geeqie: its own defaults, on the same folder ---------------------------------------------
mkdir -p "$work/geeqie-home"
HOME=$work/geeqie-home XDG_CONFIG_HOME=$work/geeqie-home/.config \
    XDG_CACHE_HOME=$work/geeqie-home/.cache XDG_DATA_HOME=$work/geeqie-home/.local/share \
    geeqie "$folder" >/dev/null 2>&1 &
pid=$!
if timeout 60 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1; then
    settle_and_read geeqie "$pid"
else
    echo "geeqie=none"
fi
stop "$pid"
