#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by QuitSessionTest and
# by the quit benchmark): the folder WORK/fotos is opened, TASK is started and seen running, then
# the application is told to quit (Ctrl+Q in the main window, or SIGTERM, as a desktop's logout
# sends it, while a window-modal sheet holds the keys) and the time from that moment to the end
# of the process is measured. Everything the task needs is made here, in WORK (the caller has set
# the XDG folders). Prints what it saw as key=value lines:
#   window=up, opened=DIR          the application came up on its folder
#   task=running                   the task was seen at work just before the quit
#   quitMs=N, exit=CODE            the time from the quit to the end, and the exit status
#   ended=no                       the process was still there LIMIT seconds after the quit
#   portOpen=yes|no                the FTP receiver's port after the end (ftp-*)
#   leftovers=N                    Kavlo's temporary files (".kavlo-*") left in the task's folders
#   done=N, of=M                   the task's results at the end (files written, faces cached...)
#   partial=N                      exported copies under their own names that are not whole (export)
#   client=CODE                    the FTP client's exit status (ftp-upload)
#
# Tasks: none (a plain start and quit), ftp-idle, ftp-upload (curl sending a large file to the
# FTP receiver), usb (cable reception looking for a camera), upload (a photo being sent to a slow
# FTP server), faces (the face pass of the people library), export, ingest (a card import).
#
# usage: quit-session.sh KAVLO WORK TASK LIMIT FACE_PHOTO
set -u
kavlo=$1 work=$2 task=$3 limit=$4 face=$5
prefs=$XDG_CONFIG_HOME/kavlo/preferences.json
here=$(dirname "$0")
dir=$work/fotos
mkdir -p "$dir" "$(dirname "$prefs")" "$XDG_DATA_HOME/kavlo"
server=""
client=""
# Enough photos that the face pass is still at work well after it is first seen, on a fast machine
# too.
face_photos=400

. "$here/session-start.sh"

# ---- What each task needs --------------------------------------------------------------------

# A JPEG of W x H pixels of noise at PATH: large, as camera files are, and slow to squeeze.
noise_photo() { # PATH W H
    convert -size "$2x$3" xc:gray +noise Random -quality 92 "$1"
}

# N hard links to FILE in FOLDER, named PREFIX0001.jpg...
links() { # FILE FOLDER PREFIX N [EXT]
    for i in $(seq -f '%04g' "$4"); do
        ln "$1" "$2/$3$i.${5:-jpg}"
    done
}

# A free TCP port on this machine.
free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])'
}

# The stored settings: the given ones (JSON members), and the sharpness pass left off, so that
# each session's quit meets its own task and not the loading of the face models that the pass
# measures with.
settings() { # [MEMBERS]
    echo "{\"analyzeSharpness\": false${1:+, $1}}" > "$prefs"
}

ftp_port="" ftp_password="retrato-quit-42"
settings
case $task in
none | ftp-idle | ftp-upload | usb)
    for colour in green magenta blue; do
        convert -size 600x400 "xc:$colour" "$dir/$colour.jpg"
    done
    ftp_port=$(free_port)
    settings "\"cam.ftpPort\": $ftp_port, \"cam.ftpPassword\": \"$ftp_password\""
    [ "$task" = ftp-upload ] && noise_photo "$work/grande.jpg" 4000 3000
    ;;
upload)
    noise_photo "$dir/IMG_1.jpg" 2000 1500
    mkdir -p "$work/ftp"
    coproc server { exec /usr/bin/python3 "$here/slow_ftp_server.py" "$work/ftp" 16384; }
    read -r -t 30 ready port <&"${server[0]}"
    [ "$ready" = ready ] || { echo "server=none"; exit 1; }
    echo "{\"servers\": [{\"id\": \"6B0F1D8E-4C2A-4E59-9D1B-3A7C2F0E5D41\", \"name\": \"Prensa lenta\",
\"proto\": \"ftp\", \"host\": \"127.0.0.1\", \"port\": $port, \"user\": \"anonymous\",
\"folder\": \"/llegadas\", \"passive\": true, \"verifyCert\": true, \"tempRename\": true,
\"colorAfter\": 0, \"autoColor\": 0, \"skipSent\": false}], \"sent\": {}}" \
        > "$XDG_DATA_HOME/kavlo/envios.json"
    ;;
faces)
    links "$face" "$dir" F "$face_photos"
    # One person in the library: the pass starts when the folder has been read, and the time the
    # process works after that is the pass's.
    echo '[{"id": "2E9C6A57-1B0D-4F3E-8A6C-5D4B3A291F07", "name": "Ana", "samples": []}]' \
        > "$XDG_DATA_HOME/kavlo/personas.json"
    ;;
export)
    noise_photo "$work/grande.jpg" 3000 2000
    links "$work/grande.jpg" "$dir" IMG_ 40
    ;;
ingest)
    mkdir -p "$work/card/DCIM/100CANON" "$work/trabajo"
    convert -size 600x400 xc:green "$dir/green.jpg"
    noise_photo "$work/grande.jpg" 4000 3000
    links "$work/grande.jpg" "$work/card/DCIM/100CANON" IMG_ 30 JPG
    settings "\"ingest.dest\": \"$work/trabajo\""
    ;;
esac

# ---- Starting the task and seeing it at work --------------------------------------------------

listening() { [ -n "$(ss -Htln "sport = :$ftp_port")" ]; }
has_file() { [ -n "$(find "$1" -mindepth 1 -name "$2" -print -quit 2>/dev/null)" ]; }
# The camera library's USB port driver is mapped while cable reception looks for a camera: a
# few milliseconds at each of its polls, so it is looked for far more often than wait_for
# looks (at most SECONDS seconds).
camera_looked_for() { # SECONDS
    local end=$((SECONDS + $1))
    while [ $SECONDS -lt $end ]; do
        grep -q 'libgphoto2_port/.*/usb' "/proc/$pid/maps" && return 0
        sleep 0.005
    done
    return 1
}
# The folder watcher starts when the folder has been read: the face pass has begun by then.
watching() {
    local inode
    inode=$(printf '%x' "$(stat -c %i "$dir")")
    grep -qs "inotify wd:.* ino:$inode " /proc/"$pid"/fdinfo/*
}
# The processor time of the process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# Clicks at X Y inside the camera window, once it is open.
camera_click() { # X Y
    local sheet
    sheet=$(open_with_key ctrl+shift+t 'Cámara') || return 1
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    xdotool mousemove $((X + $1)) $((Y + $2)) click 1
    echo "$sheet"
}

start_kavlo "$dir"

quit_with=key
running=no
case $task in
none)
    running=yes
    ;;
ftp-idle | ftp-upload)
    # "Recibir por wifi", then the window is closed: reception goes on without it.
    if sheet=$(camera_click 39 437) && wait_for 300 listening; then
        xdotool windowfocus --sync "$sheet" key Escape
        running=yes
    fi
    if [ "$task" = ftp-upload ] && [ $running = yes ]; then
        running=no
        curl -sS --max-time 300 --limit-rate 200k -T "$work/grande.jpg" \
            -u "kavlo:$ftp_password" "ftp://127.0.0.1:$ftp_port/" 2>"$work/curl.err" &
        client=$!
        wait_for 300 has_file "$dir" '.kavlo-*.part' && running=yes
    fi
    ;;
usb)
    # "Recibir por cable".
    if sheet=$(camera_click 39 275) && camera_looked_for 30; then
        xdotool windowfocus --sync "$sheet" key Escape
        running=yes
    fi
    ;;
upload)
    # Ctrl+Return in the upload window sends the current photo; the window closes.
    if sheet=$(open_with_key ctrl+shift+u 'Subir'); then
        xdotool windowfocus --sync "$sheet" key ctrl+Return
        wait_window 'Subir' hidden
        wait_for 600 has_file "$work/ftp" '.kavlo-*.part' && running=yes
    fi
    ;;
faces)
    if wait_for 1200 watching; then
        # A few seconds of the processors' time into the pass.
        start=$(cpu_ticks)
        ticks=$(getconf CLK_TCK)
        wait_for 1200 eval '[ $(( $(cpu_ticks) - start )) -ge $((3 * ticks)) ]' && running=yes
    fi
    ;;
export)
    # Every photo selected, the export sheet, Return: the export runs inside the window-modal
    # sheet, which holds the keys.
    quit_with=term
    wait_for 300 watching
    xdotool windowfocus --sync "$window" key ctrl+a
    if sheet=$(open_with_key ctrl+shift+e 'Exportar'); then
        wait_for 100 eval 'xdotool windowfocus --sync "$sheet" key Return; has_file "$dir/Exportadas" "IMG_*"' \
            && running=yes
    fi
    ;;
ingest)
    # The import sheet, "Elegir carpeta…" in its left column, the card typed into Qt's folder
    # chooser, then Return until the import begins.
    quit_with=term
    if sheet=$(open_with_key ctrl+i 'Importar desde tarjeta'); then
        xdotool mousemove --window "$sheet" "$choose_folder_x" "$choose_folder_y" click 1
        if chooser=$(wait_for 100 eval 'xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx -e "$window" -e "$sheet"'); then
            xdotool windowfocus --sync "$(echo "$chooser" | head -n 1)"
            xdotool key ctrl+a
            xdotool type --delay 10 "$work/card"
            xdotool key Return
        fi
        wait_for 100 eval 'xdotool windowfocus --sync "$sheet" key Return; has_file "$work/trabajo" "*"' \
            && running=yes
    fi
    ;;
esac
[ $running = yes ] && echo "task=running" || echo "task=none"

# ---- The quit ------------------------------------------------------------------------------

[ $quit_with = key ] && xdotool windowfocus --sync "$window"
started=$(date +%s%N)
if [ $quit_with = key ]; then
    xdotool key ctrl+q
else
    kill -TERM "$pid"
fi
# The process is ours: it stays a zombie until waited for, so its state is read.
ended=no
deadline=$((started + limit * 1000000000))
while [ "$(date +%s%N)" -lt $deadline ]; do
    state=Z
    read -r _ _ state _ 2>/dev/null < "/proc/$pid/stat"
    if [ "$state" = Z ]; then
        ended=yes
        break
    fi
    sleep 0.01
done
finished=$(date +%s%N)
if [ $ended = no ]; then
    echo "ended=no"
    # Where each thread waits, for the report of the hang (the main thread comes last).
    command -v gdb >/dev/null && gdb -p "$pid" -batch -ex "thread apply all bt 14" 2>&1 \
        | grep -E '^(Thread|#)' | cut -c1-160 >&2
    kill -KILL "$pid"
fi
wait "$pid"
echo "exit=$?"
echo "quitMs=$(( (finished - started) / 1000000 ))"

# ---- What the task left ------------------------------------------------------------------------

case $task in
ftp-idle | ftp-upload)
    listening && echo "portOpen=yes" || echo "portOpen=no"
    echo "leftovers=$(find "$dir" -name '.kavlo-*' | wc -l)"
    if [ -n "$client" ]; then
        wait "$client"
        echo "client=$?"
        echo "done=$(find "$dir" -name 'grande*' | wc -l)"
    fi
    ;;
upload)
    echo "done=$(find "$work/ftp" -name 'IMG_1*' | wc -l)"
    kill -TERM "$server_PID" 2>/dev/null
    ;;
faces)
    cache=$(find "$XDG_CACHE_HOME" -name caras-v1.json -print -quit)
    echo "done=$([ -n "$cache" ] && jq 'length' "$cache" || echo 0)"
    echo "of=$face_photos"
    ;;
export)
    echo "leftovers=$(find "$dir" -name '.kavlo-*' | wc -l)"
    echo "done=$(find "$dir/Exportadas" -type f -name 'IMG_*' | wc -l)"
    echo "of=40"
    # Copies under their own names that are not whole JPEG files (empty, or cut short before the
    # end-of-image marker).
    partial=0
    for copy in "$dir"/Exportadas/IMG_*; do
        [ -f "$copy" ] || continue
        [ "$(tail -c 2 "$copy" | od -An -tx1 | tr -d ' \n')" = ffd9 ] || partial=$((partial + 1))
    done
    echo "partial=$partial"
    ;;
ingest)
    echo "leftovers=$(find "$work/trabajo" -name '.kavlo-*' | wc -l)"
    echo "done=$(find "$work/trabajo" -type f -name '*.JPG' -not -name '.*' | wc -l)"
    echo "of=30"
    ;;
esac
exit 0
