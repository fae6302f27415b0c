#!/usr/bin/env bash
# Aurel in the kitchen, steered by a real key press: nfview shows the game's kitchen
# (the scene the game plays) from the window camera for a fixed number of frames of 0.05
# seconds and takes a picture; once without input, once with "f" (lean back) pressed
# with xdotool while it runs. Aurel's part of the two pictures must differ: his pose and
# the gesture icons around him change with the gesture.
#
#     control_e2e.sh <nfview> <game folder> <picture_difference> [PICTURE]
#
# With PICTURE, the picture after the key press is kept there (docs/pictures).
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

nfview=$(realpath "$1")
game=$(realpath "$2")
difference=$(realpath "$3")
keep=${4:-}
workdir=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$workdir"' EXIT
cd "$workdir"
ln -s "$game/data" data
ln -s "$game/language" language

fail() {
  echo "FAIL: $*" >&2
  cat "$workdir"/*.log >&2 2>/dev/null || true
  exit 1
}

frames=240
view=(./data/kitchen/Kitchen.xml --viewpoint windowCamera --step 0.05 --frames "$frames")

"$nfview" "${view[@]}" --shot rest.png >rest.log 2>&1 || fail "nfview without input failed"

"$nfview" "${view[@]}" --shot pressed.png >pressed.log 2>&1 &
pid=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Corvelle' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "nfview ended before its window showed"
  sleep 0.1
done
[ -n "$window" ] || fail "no nfview window within 30 s"
xdotool windowfocus --sync "$window" 2>/dev/null || true
# Let the scene load and the first gesture settle, then lean back.
sleep 3
kill -0 "$pid" 2>/dev/null || fail "nfview finished before the key press; raise the frame count"
xdotool key --clearmodifiers --window "$window" f
wait "$pid" || fail "nfview with input failed"
pid=""

[ -s rest.png ] && [ -s pressed.png ] || fail "a picture is missing"
# Aurel and the icons around him, in the 400 × 500 window camera picture.
changed=$("$difference" rest.png pressed.png 120 150 300 320)
echo "mean difference over Aurel: $changed"
awk -v d="$changed" 'BEGIN { exit !(d > 4) }' || fail "the key press did not change Aurel's gesture ($changed)"
# The room away from him stays as it was.
still=$("$difference" rest.png pressed.png 0 380 100 500)
echo "mean difference in the room's corner: $still"
awk -v d="$still" 'BEGIN { exit !(d < 2) }' || fail "the room changed too ($still)"
if [ -n "$keep" ]; then
  cp pressed.png "$keep"
fi
echo "player control end to end: OK"
