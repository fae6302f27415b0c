#!/usr/bin/env bash
# Aurel in the kitchen, steered by a real key press: nfview shows the game's kitchen
# (the scene the game plays) from the window camera for a fixed number of frames of 0.05
# seconds and takes a picture; once without input, once with "f" (lean forward) pressed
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

frames=300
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
# Lean back. The press is sent until nfview ends, once a second: a press while the scene
# still loads reaches no character, and once Aurel leans back "f" leads nowhere, so later
# presses change nothing. The window takes the focus each time, so that the keys go
# through the X server's test extension as a player's would.
sleep 2
presses=0
while kill -0 "$pid" 2>/dev/null && [ "$presses" -lt 15 ]; do
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers f 2>/dev/null || true
  presses=$((presses + 1))
  sleep 1
done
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
