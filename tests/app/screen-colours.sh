# Sourced by the session scripts that look at the screen; they set "$shot" (a scratch file) and
# "$work" (a scratch folder) first.

# The box of a colour on the screen (or in the part of it given as WxH+X+Y), as "W H X Y";
# nothing when it is not there.
find_colour() {
    import -window root "$shot" 2>/dev/null || return 1
    local crop=${2:-}
    local ox=0 oy=0 source=$shot
    if [ -n "$crop" ]; then
        convert "$shot" -crop "$crop" +repage "$work/part.png" 2>/dev/null || return 1
        source=$work/part.png
        ox=$(sed -E 's/^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$/\1/' <<<"$crop")
        oy=$(sed -E 's/^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$/\2/' <<<"$crop")
    fi
    convert "$source" -fuzz 12% -fill black +opaque "$1" -format '%@' info: 2>/dev/null \
        | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/' \
        | awk -v ox="$ox" -v oy="$oy" 'NF == 4 && $1 > 0 { print $1, $2, $3 + ox, $4 + oy }'
}

# Waits until the colour's box (in CROP, if given) is between MIN and MAX pixels wide; prints
# the last box seen.
wait_box() {
    local box=""
    for _ in $(seq 80); do
        box=$(find_colour "$1" "${4:-}")
        read -r w h x y <<<"${box:-0 0 0 0}"
        if [ "${w:-0}" -ge "$2" ] && [ "${w:-0}" -le "$3" ] && [ "${h:-0}" -gt 0 ]; then
            echo "$box"
            return 0
        fi
        sleep 0.25
    done
    echo "$box"
    return 1
}

# The middle of a box "W H X Y", as "X Y".
centre_of() {
    read -r w h x y <<<"$1"
    echo "$((x + w / 2)) $((y + h / 2))"
}

# Waits until the colour is gone; prints "gone" or the box still seen.
wait_gone() {
    local box=""
    for _ in $(seq 80); do
        box=$(find_colour "$1")
        [ -z "$box" ] && { echo gone; return 0; }
        sleep 0.25
    done
    echo "$box"
    return 1
}
