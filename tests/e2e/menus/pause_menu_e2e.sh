#!/usr/bin/env bash
# The pause menu over the kitchen, in English and German: nfview shows the game's
# kitchen from Aurel's eye in the language asked for; once the scene has faded in,
# Escape (sent with xdotool, as a player presses it) pauses the world, the picture darkens
# and the pause menu fades in at the middle of the window. Checked: the menu's place
# changed with the press and holds the menu's title in each language (the two languages'
# pictures differ there), and with --golden the pictures match the checked-in ones within
# a mean colour difference of 6 of 255 over the menu (the scene behind it stops wherever
# the story was, and the candle's flame differs from run to run).
#
#     pause_menu_e2e.sh <nfview> <game folder> <picture_difference>
#                       [--pictures FOLDER | --golden FOLDER]
#
# The pictures are pause-menu-en.png and pause-menu-de.png; --pictures keeps them in
# FOLDER (tools/make-menu-pictures redraws docs/pictures this way).
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

nfview=$(realpath "$1")
game=$(realpath "$2")
difference=$(realpath "$3")
source "$(dirname "$(realpath "$0")")/../settle.sh"
workdir=$(mktemp -d)
pictures="$workdir/shots"
golden=""
mkdir -p "$pictures"
if [ "${4:-}" = "--pictures" ]; then
  mkdir -p "$5"
  pictures=$(realpath "$5")
elif [ "${4:-}" = "--golden" ]; then
  golden=$(realpath "$5")
fi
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

# The pause menu: 300 × 178, centred in the 400 × 500 window.
menu=(50 161 350 339)

for language in English German; do
  code=$([ "$language" = English ] && echo en || echo de)
  rm -rf user
  "$nfview" ./data/kitchen/Kitchen.xml --viewpoint eyeCamera --language "$language" >"$code.log" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name '^Corvelle' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "nfview ended before its window showed"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no nfview window within 30 s"
  # The scene has faded in when the room above the table (the window, the wall, the
  # chapter's title) has changed from the window's first picture (the scene loads behind
  # a still picture) and then holds still, the title gone. The icons below keep drifting.
  timeout 10 import -window "$window" "first-$code.png"
  settle --limit 1 --seconds 60 --area 0 0 400 150 --from "first-$code.png" "$difference" "$window" "playing-$code.png" ||
    fail "the kitchen does not settle"
  # The chapter's title stands for its first seconds: once it has faded the room changes
  # again and holds (on a slow machine it may have gone already).
  settle --limit 1 --seconds 20 --area 0 0 400 150 --from "playing-$code.png" "$difference" "$window" \
    "untitled-$code.png" || cp "playing-$code.png" "untitled-$code.png"
  # The pointer away from the window, so that no button shows its hover.
  xdotool mousemove 1270 1010 2>/dev/null || true
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers Escape
  # The menu is up when its place has changed and stands still.
  settle --seconds 30 --area "${menu[@]}" --from "untitled-$code.png" "$difference" "$window" \
    "$pictures/pause-menu-$code.png" || fail "no settled pause menu ($language)"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
done

between=$("$difference" "$pictures/pause-menu-en.png" "$pictures/pause-menu-de.png" "${menu[@]}")
echo "English and German menus differ by $between"
awk -v d="$between" 'BEGIN { exit !(d > 0.5) }' || fail "the German menu looks like the English one ($between)"

if [ -n "$golden" ]; then
  for name in pause-menu-en pause-menu-de; do
    [ -f "$golden/$name.png" ] || fail "no checked-in picture $name.png"
    mean=$("$difference" "$pictures/$name.png" "$golden/$name.png" "${menu[@]}") ||
      fail "$name.png cannot be compared"
    awk -v m="$mean" 'BEGIN { exit !(m <= 6) }' || fail "$name.png differs from the checked-in picture by $mean"
    echo "ok: $name.png within $mean of the checked-in picture"
  done
fi
echo "pause menu end to end: OK"
