#!/usr/bin/env bash
# Aurel in the kitchen, steered by a real key press, and his inner voice's subtitles:
#
#   1. nfview shows the game's kitchen (the scene the game plays) from the window camera
#      for a fixed number of frames of 0.05 seconds and takes a picture; once without
#      input, once with "f" (lean forward) pressed with xdotool while it runs, from the
#      moment the scene's picture has settled. Aurel's part of the two pictures must
#      differ: his pose and the gesture icons around him change with the gesture.
#   2. The subtitle band at the bottom of the window, with subtitles on and
#      off: the story speaks by itself, so with subtitles on the band changes within half
#      a minute of the scene settling; with them off it stays as it was for as long.
#
#     control_e2e.sh <nfview> <game folder> <picture_difference> [PICTURE [SUBTITLES]]
#
# With PICTURE, the picture after the key press is kept there (docs/pictures), with
# SUBTITLES a capture of the window showing a subtitle line.
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

nfview=$(realpath "$1")
game=$(realpath "$2")
difference=$(realpath "$3")
keep=${4:-}
keep_subtitles=${5:-}
source "$(dirname "$(realpath "$0")")/../settle.sh"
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

# 30 s of the scene: it fades in and shows its chapter's title for 6 s before it settles,
# and the key presses need the time after that.
frames=600
view=(./data/kitchen/Kitchen.xml --viewpoint windowCamera --step 0.05 --frames "$frames")

"$nfview" "${view[@]}" --shot rest.png >rest.log 2>&1 || fail "nfview without input failed"

# wait_window: sets `window` to the viewer's window once it shows.
wait_window() {
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name '^Corvelle' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "nfview ended before its window showed"
    sleep 0.1
  done
  fail "no nfview window within 30 s"
}
# wait_scene NAME: waits until the scene has faded in: the room above Aurel and his
# icons (the wall, the lamp, the chapter's title) has changed from the window's first
# picture (the scene loads behind a still picture) and then holds still, its title gone;
# NAME.png holds it. The icons below keep drifting as his wishes grow.
wait_scene() {
  timeout 10 import -window "$window" "$1-first.png" 2>/dev/null || true
  settle --limit 1 --seconds 60 --area 0 0 400 170 --from "$1-first.png" "$difference" "$window" "$1.png" ||
    fail "the kitchen does not settle"
}

"$nfview" "${view[@]}" --shot pressed.png >pressed.log 2>&1 &
pid=$!
wait_window
wait_scene loaded
# Lean forward. The press is sent until nfview ends, once a second: once Aurel leans
# forward "f" leads nowhere, so later presses change nothing. The window takes the focus
# each time, so that the keys go through the X server's test extension as a player's
# would.
presses=0
while kill -0 "$pid" 2>/dev/null && [ "$presses" -lt 15 ]; do
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers f 2>/dev/null || true
  presses=$((presses + 1))
  sleep 1
done
[ "$presses" -gt 0 ] || fail "nfview ended before a key could be pressed"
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
echo "ok: the key press changed Aurel's gesture"

# 2. The subtitle band: the bottom 100 pixels of the window but 10, 16 pixels in from
# either side, measured by the share of its pixels in the subtitles' own cream (fff4ead8)
# beyond what the settled scene shows there: Aurel's icons drift into the band at times,
# but they are white.
band=(16 390 384 490)
cream() { # picture -> share of the band's pixels in the subtitles' colour
  convert "$1" -crop "$((band[2] - band[0]))x$((band[3] - band[1]))+${band[0]}+${band[1]}" +repage \
    -fill black -fuzz 3% +opaque "#f4ead8" -fill white -opaque "#f4ead8" -format '%[fx:mean]' info:
}
for mode in on off; do
  # The viewer's --subtitles stands in for the player's setting.
  subtitles=()
  [ "$mode" = on ] && subtitles=(--subtitles)
  "$nfview" ./data/kitchen/Kitchen.xml --viewpoint windowCamera "${subtitles[@]}" >"subtitles-$mode.log" 2>&1 &
  pid=$!
  wait_window
  wait_scene "settled-$mode"
  settled=$(cream "settled-$mode.png")
  # Watch the band for half a minute (the story speaks a line every few seconds); with
  # subtitles on, until a line shows.
  largest=0
  deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    timeout 10 import -window "$window" "band-$mode.png" 2>/dev/null || continue
    added=$(awk -v a="$(cream "band-$mode.png")" -v s="$settled" 'BEGIN { printf "%.5f", a - s }')
    largest=$(awk -v a="$largest" -v b="$added" 'BEGIN { print (b > a ? b : a) }')
    [ "$mode" = on ] && awk -v d="$added" 'BEGIN { exit !(d > 0.003) }' && break
    sleep 0.5
  done
  echo "subtitles $mode: the subtitles' colour took at most $largest more of the band"
  if [ "$mode" = on ]; then
    awk -v d="$largest" 'BEGIN { exit !(d > 0.003) }' || fail "no subtitle showed in the band ($largest)"
    if [ -n "$keep_subtitles" ]; then
      # The line faded in.
      settle --area "${band[@]}" "$difference" "$window" subtitles.png || fail "the subtitle does not settle"
      cp subtitles.png "$keep_subtitles"
    fi
  else
    awk -v d="$largest" 'BEGIN { exit !(d < 0.0005) }' || fail "the subtitles' colour showed with subtitles off ($largest)"
  fi
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
done
echo "player control end to end: OK"
