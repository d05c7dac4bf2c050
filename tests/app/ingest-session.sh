#!/usr/bin/env bash
# One session of the real application on an X server (run under xvfb-run by IngestSessionTest):
# kavlo DIR, then Ctrl+I opens the import sheet, "Elegir carpeta…" chooses CARD in Qt's folder
# chooser, Return imports it to the work folder already stored in the preferences; the script
# waits for the copies and for the browser to open the result folder, saves a picture of the
# sheet, closes the sheet with Escape and the application with its window. Prints what it saw
# as key=value lines.
#
# usage: ingest-session.sh KAVLO DIR PREFERENCES_FILE CARD DEST SHOT CLOSE_WINDOW_SCRIPT
set -u
kavlo=$1 dir=$2 prefs=$3 card=$4 dest=$5 shot=$6 close_window=$7

. "$(dirname "$0")/session-start.sh"

# A visible window of the application other than the ones given.
other_window() {
    local id
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            case " $* " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
        done
        sleep 0.1
    done
    return 1
}

start_kavlo "$dir"

xdotool windowfocus --sync "$window" key ctrl+i
sheet=$(timeout 20 xdotool search --sync --onlyvisible --name '^Importar desde tarjeta$' | head -n 1)
[ -n "$sheet" ] && echo "sheet=shown"
# "Elegir carpeta…" sits under the source caption of the left column, once the sheet is drawn
# (it stays the same).
eval "$(xdotool getwindowgeometry --shell "$sheet")"
wait_still 50 "${WIDTH}x${HEIGHT}+${X}+${Y}" || echo "sheet_drawn=no"
xdotool mousemove --window "$sheet" "$choose_folder_x" "$choose_folder_y" click 1
if chooser=$(other_window "$window" "$sheet"); then
    echo "chooser=shown"
    # The card is typed over the chooser's field until the field holds it whole: copied, it is
    # on the clipboard.
    for _ in 1 2 3; do
        xdotool windowfocus --sync "$chooser" key ctrl+a
        xdotool type --delay 10 "$card"
        set_clipboard "-"
        xdotool key ctrl+a ctrl+c
        wait_for 50 clipboard_is "$card" && break
    done
    clipboard_is "$card" || echo "chooser_field=other"
    xdotool key Return
fi
# Return imports once the card has been read (the button is disabled until then). It is pressed
# until the import has begun (a file appears in the work folder), not again: then the copies.
files=$(find "$card" -type f | wc -l)
for _ in $(seq 50); do
    xdotool windowfocus --sync "$sheet" key Return
    sleep 0.2
    [ -n "$(find "$dest" -type f -print -quit)" ] && break
done
for _ in $(seq 300); do
    [ "$(find "$dest" -type f -not -name '.*' | wc -l)" -ge "$files" ] && break
    sleep 0.1
done
for _ in $(seq 100); do
    [ "$(jq -r '.recentFolders[0] // empty' "$prefs" 2>/dev/null)" = "$dest" ] && echo "browser=$dest" && break
    sleep 0.1
done
# The result pane, once its green verdict is drawn (a loaded machine draws it some time after the
# copies are there): at most about fifteen seconds.
for _ in $(seq 30); do
    import -window "$sheet" "$shot" 2>/dev/null || continue
    greens=$(convert "$shot" -fx '(g > 170/255 && r < 110/255 && b < 130/255) ? 1 : 0' \
        -format '%[fx:int(mean * w * h)]' info: 2>/dev/null)
    [ "${greens:-0}" -gt 300 ] && break
    sleep 0.5
done
[ -f "$shot" ] && echo "shot=saved"
xdotool windowfocus --sync "$sheet" key Escape
for _ in $(seq 50); do
    [ -z "$(xdotool search --onlyvisible --name '^Importar desde tarjeta$' 2>/dev/null)" ] && echo "sheet=closed" && break
    sleep 0.1
done
close_kavlo "$close_window"
