#!/usr/bin/env bash
# Starts the real game, takes a screenshot of its window from the X server and checks
# that every pixel of the 400 × 500 client area shows the start screen's colour
# FF211917, frame after frame, and again after another window has covered it and gone;
# then closes the window as a window manager does and expects a clean end with exit
# status 0.
#
#     clear_colour.sh <corvelle> <close_window>
set -euo pipefail

# An X server of its own: the game's window must neither take the focus from other
# end-to-end tests on a shared display nor be covered by their windows.
if [ -z "${CLEAR_COLOUR_OWN_DISPLAY:-}" ]; then
  export CLEAR_COLOUR_OWN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

corvelle=$(realpath "$1")
closer=$(realpath "$2")
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"
# The game runs beside the language files the build made for it.
cp -r "$(dirname "$corvelle")/language" "$workdir/"

pid=""
fail() {
  echo "FAIL: $*" >&2
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  exit 1
}

# "<number of colours> <colour of the top left pixel>" of the window's client area.
photograph() {
  import -window "$1" -depth 8 rgb:"$workdir/shot.rgb" 2>/dev/null || return 1
  convert -size 400x500 -depth 8 rgb:"$workdir/shot.rgb" -format "%k %[hex:p{0,0}]" info:
}

"$corvelle" 2>"$workdir/stderr.txt" &
pid=$!

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Corvelle 1\.0\.0$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "corvelle ended before showing its window: $(cat "$workdir/stderr.txt")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Corvelle 1.0.0' within 30 s"

geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "400x500" ] || fail "client size $geometry, expected 400x500"

# The first frames may take a moment; then the picture must stay the same.
picture=""
for _ in $(seq 100); do
  picture=$(photograph "$window" || true)
  [ "$picture" = "1 211917" ] && break
  sleep 0.1
done
[ "$picture" = "1 211917" ] || fail "the window shows '$picture' (colours, first pixel), expected one colour 211917"
sleep 0.5
picture=$(photograph "$window" || true)
[ "$picture" = "1 211917" ] || fail "a later frame shows '$picture', expected one colour 211917"
echo "the window shows 400 x 500 pixels of 211917"

# A still picture is not presented again frame after frame: when another window has
# covered the game's and goes away, the exposed window must be drawn again.
left=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {print $4}')
top=$(xwininfo -id "$window" | awk '/Absolute upper-left Y:/ {print $4}')
xmessage -geometry "400x500+$left+$top" -bg white "covering the game" &
cover=$!
timeout 10 xdotool search --sync --onlyvisible --class Xmessage >/dev/null 2>&1 || true
sleep 0.2
covered=$(photograph "$window" || true)
kill "$cover" 2>/dev/null || true
wait "$cover" 2>/dev/null || true
[ "$covered" = "1 211917" ] && echo "(the X server kept the covered contents: the expose is not put to the test)"
picture=""
for _ in $(seq 20); do
  picture=$(photograph "$window" || true)
  [ "$picture" = "1 211917" ] && break
  sleep 0.1
done
[ "$picture" = "1 211917" ] || fail "after being covered (showing '$covered') the window shows '$picture', expected one colour 211917"
echo "uncovered again, the window shows 400 x 500 pixels of 211917"

"$closer" "$window" || fail "could not send WM_DELETE_WINDOW"
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "corvelle still running 30 s after the close request"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status after closing: $(cat "$workdir/stderr.txt")"
echo "closed: exit status 0"
