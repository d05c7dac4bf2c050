#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by MapSessionTest): a
# loopback tile server (tests/geo/tile_fixture.py --every-zoom) named in "geo.tileURL", then kavlo
# DIR, where DIR holds one photo located at LAT,LON. Ctrl+Alt+Shift+L opens the map: the server's
# tile under LAT,LON is painted and "geo.lastRegion" centres on the photo; a drag across the map
# rewrites it. Then the application is closed, the server stopped, and a second session opens the
# map again from the tiles kept on disk. Prints what it saw as key=value lines.
#
# usage: map-session.sh KAVLO DIR PREFERENCES_FILE CLOSE_WINDOW_SCRIPT LAT LON
set -u
kavlo=$1 dir=$2 prefs=$3 close_window=$4 lat=$5 lon=$6
work=$(mktemp -d)
shot=$work/shot.png
log=$work/requests.jsonl

. "$(dirname "$0")/session-start.sh"

# The colour the server gives the tile under LAT,LON at each zoom, as "Z #rrggbb" lines.
tile_colours() {
    python3 - "$lat" "$lon" <<'EOF'
import math, sys
lat, lon = (float(v) for v in sys.argv[1:3])
s = math.sin(math.radians(lat))
for z in range(1, 20):
    n = 2 ** z
    x = int((lon + 180) / 360 * n)
    y = int((0.5 - math.log((1 + s) / (1 - s)) / (4 * math.pi)) * n)
    print(z, "#%02x%02x%02x" % (x % 256, y % 256, z * 10 % 256))
EOF
}

# The zooms whose tile under LAT,LON shows on the screen, with the box it covers, as
# "Z:WxH+X+Y" words; nothing when none does.
tiles_seen() {
    import -window root "$shot" 2>/dev/null || return 1
    tile_colours | while read -r z colour; do
        box=$(convert "$shot" -fuzz 2% -fill black +opaque "$colour" -format '%@' info: 2>/dev/null)
        # A tile, not a stray pixel: at least 40 pixels each way.
        if [[ $box =~ ^([0-9]+)x([0-9]+)\+ ]] && [ "${BASH_REMATCH[1]}" -ge 40 ] && [ "${BASH_REMATCH[2]}" -ge 40 ]; then
            printf '%s:%s ' "$z" "$box"
        fi
    done
}

wait_tiles() {
    local seen=""
    for _ in $(seq 120); do
        seen=$(tiles_seen)
        [ -n "$seen" ] && break
        sleep 0.25
    done
    echo "$seen"
}

last_region() {
    jq -c '.["geo.lastRegion"] // empty' "$prefs" 2>/dev/null
}

# Waits until "geo.lastRegion" centres on LAT,LON (the sheet first shows the last region, then
# frames the folder's located photos once their metadata is read); prints the last one seen.
wait_region_on_photo() {
    local region=""
    for _ in $(seq 150); do
        region=$(last_region)
        [ -n "$region" ] && jq -e --argjson lat "$lat" --argjson lon "$lon" \
            '(.[0] - $lat | fabs) < 0.0001 and (.[1] - $lon | fabs) < 0.0001' <<<"$region" >/dev/null 2>&1 && break
        sleep 0.1
    done
    echo "$region"
}

wait_region_change() {
    local region=""
    for _ in $(seq 100); do
        region=$(last_region)
        [ -n "$region" ] && [ "$region" != "$1" ] && break
        sleep 0.1
    done
    echo "$region"
}

# The map command waits for the folder's photos: the key is pressed again until the sheet shows.
open_map() {
    sheet=""
    for _ in $(seq 30); do
        xdotool windowfocus --sync "$window" key ctrl+alt+shift+l
        for _ in $(seq 10); do
            sheet=$(xdotool search --onlyvisible --name '^Mapa$' 2>/dev/null | head -n 1)
            [ -n "$sheet" ] && break 2
            sleep 0.1
        done
    done
    echo "sheet=${sheet:+up}"
}

close_map() {
    xdotool windowfocus --sync "$sheet" key Escape
    for _ in $(seq 100); do
        [ -z "$(xdotool search --onlyvisible --name '^Mapa$' 2>/dev/null)" ] && return 0
        sleep 0.1
    done
}

python3 "$(dirname "$0")/../geo/tile_fixture.py" "$log" --every-zoom >"$work/port" &
server=$!
for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.1
done
mkdir -p "$(dirname "$prefs")"
jq -n --arg url "http://127.0.0.1:$(cat "$work/port")/{z}/{x}/{y}.png" '{"geo.tileURL": $url}' >"$prefs"

# First session: the server's tiles.
start_kavlo "$dir"
# The window as drawn before the map opens: the screen stays the same.
wait_still 100 || echo "window_drawn=no"
echo "before=$(tiles_seen)"
open_map
first=$(wait_region_on_photo)
echo "region=$first"
echo "tiles=$(wait_tiles)"
echo "agents=$(jq -r '.agent' "$log" 2>/dev/null | sort -u | paste -sd, -)"

# A drag to the right and down, from the middle of the tile under the photo.
read -r z box <<<"$(tiles_seen | tr ':' ' ' | awk '{ print $1, $2 }')"
if [[ ${box:-} =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    x=$((BASH_REMATCH[3] + BASH_REMATCH[1] / 2))
    y=$((BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
    xdotool mousemove "$x" "$y" mousedown 1
    for step in $(seq 1 10); do
        xdotool mousemove "$((x + step * 20))" "$((y + step * 10))"
        sleep 0.05
    done
    xdotool mouseup 1
fi
echo "dragged=$(wait_region_change "$first")"
close_map
close_kavlo "$close_window"

# Second session, the server stopped: the tiles come from the disk cache.
kill "$server"
wait "$server" 2>/dev/null
start_kavlo "$dir"
open_map
wait_region_on_photo >/dev/null
echo "cached=$(wait_tiles)"
close_map
close_kavlo "$close_window"
rm -rf "$work"
