#!/bin/bash
# vorn-viewer on an X display (run under xvfb-run), worked as a person works
# it: the X pointer right-clicks the playing panel, the drawn menu shows (a
# screenshot of the screen is read), a click chooses Save As, the modal file
# dialog takes a typed name and Enter, and the snapshot is a JPEG djpeg reads.
# Usage: person_under_xvfb.sh VORN-VIEWER
set -u
viewer=$1
out=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  cat "$out/viewer.err" >&2 2>/dev/null
  exit 1
}
# The colour of the pixel at X,Y of the screen shot FILE, as "R,G,B".
pixel() {
  stream -map rgb -storage-type char -extract "1x1+$2+$3" "$1" - | od -An -tu1 | awk '{print $1 "," $2 "," $3}'
}

[ -n "${DISPLAY:-}" ] || fail "no X display"
export SDL_VIDEODRIVER=x11
"$viewer" --channels 1 --size 640x480 --after 40000 >"$out/viewer.out" 2>"$out/viewer.err" &
pid=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^VORNMonitor$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
xdotool windowmove --sync "$window" 0 0 2>/dev/null
# Until the channel plays, a right click shows nothing.
sleep 3

# The menu opens where the pointer is; its rows are 20 pixels from 2 down:
# PTZ, REC Start, Save As.
x=150 y=60
xdotool mousemove --sync "$x" "$y" click 3
sleep 0.7
import -window root "$out/menu.png" || fail "no screen shot"
[ "$(pixel "$out/menu.png" $((x + 60)) $((y + 50)))" = "240,240,240" ] || fail "no menu drawn at the click"
[ "$(pixel "$out/menu.png" "$x" "$((y + 30))")" = "120,120,120" ] || fail "no menu frame at the click"

xdotool mousemove --sync $((x + 40)) $((y + 52)) click 1
sleep 1
import -window root "$out/dialog.png"
# The Save As dialog, centred on the window, shows the dialog face.
[ "$(pixel "$out/dialog.png" 320 240)" = "240,240,240" ] || fail "no dialog in the middle of the window"
snapshot="$out/person.jpg"
xdotool type --delay 20 "$snapshot"
xdotool key Return
for _ in $(seq 50); do
  [ -s "$snapshot" ] && break
  sleep 0.1
done
[ -s "$snapshot" ] || fail "the dialog's name was not saved"
sleep 0.3
djpeg "$snapshot" >"$out/person.ppm" || fail "the snapshot is no JPEG"
head -c 20 "$out/person.ppm" | grep -q "^P6" || fail "djpeg gave no picture"
kill -0 "$pid" 2>/dev/null || fail "the viewer ended"
echo "ok"
