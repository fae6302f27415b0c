#!/usr/bin/env bash
# How long the game's start takes a player, as ratios of times measured in one run on
# the real program (Xvfb 1024 × 768 of its own, the sound to OpenAL Soft's null back
# end), the pictures read from the X server as fast as it gives them:
#
#   login      process start -> first picture of the login menu, against
#              process start -> first frame (the start colour, the window's own first
#              picture): what the menu's loading adds to the bare start;
#   kitchen    the logo's first frame -> the day kitchen's first frame (a key skips the
#              logo at once, so this is the kitchen's loading and its fade), against
#              the player's pick in the login menu -> the logo's first frame.
#
# Each is run RUNS times (default 3) and the medians are printed; a picture is taken
# about every 50 to 100 ms, which bounds the resolution of every time.
#
#     bench/play_flow.sh [RUNS] [BUILD]      (BUILD default build/default; it must have
#                                             built corvelle and the game data)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-3}
build=$(cd "${2:-$root/build/default}" && pwd)
corvelle="$build/game/corvelle"
game="$build/game"

difference=""
# shellcheck source=../tests/e2e/play/play_lib.sh
source "$root/tests/e2e/play/play_lib.sh"
# No sound file: OpenAL Soft's null back end.
unset ALSOFT_CONF
export ALSOFT_DRIVERS=null

minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
# "<standard deviation> <mean>" of the grey of the window's picture, 0 to 255; with
# "below-bar", of the part below the settings bar (the top 60 rows).
looks() {
  local crop=()
  if [ "${1:-}" = below-bar ]; then
    local size
    size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h - 60}')
    crop=(-crop "$size+0+60" +repage)
  fi
  import -window "$window" "${crop[@]}" -colorspace Gray \
    -format '%[fx:standard_deviation*255] %[fx:mean*255]' info: 2>/dev/null || echo "-1 -1"
}
find_window() {
  window=""
  while [ -z "$window" ]; do
    window=$(xdotool search --name '^Corvelle 1\.0\.0$' 2>/dev/null | head -1 || true)
    kill -0 "$pid" 2>/dev/null || fail "the game ended before its window showed"
  done
}
# Polls the window's picture until the awk condition on "$1 = deviation, $2 = mean"
# holds; prints the time.
until_looks() { # condition what [below-bar]
  local deadline
  deadline=$(awk -v n="$(now)" 'BEGIN { printf "%.2f", n + 60 }')
  while :; do
    local seen
    seen=$(looks "${3:-}")
    if echo "$seen" | awk "{ exit !($1) }"; then
      now
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the game ended waiting for $2"
    awk -v d="$deadline" -v n="$(now)" 'BEGIN { exit !(n > d) }' && fail "no $2 within 60 s"
  done
}

login_ratios=()
kitchen_ratios=()
for run in $(seq "$runs"); do
  # A game folder with one player who has been through the first start.
  fresh_game_folder
  mkdir -p user
  cat >user/Aurel.user <<'EOF'
<?xml version="1.0" encoding="utf-8"?>
<Profile><Settings Type="None"><Graphical Type="None"><ScreenSizeWindow Type="IntArray" Value0="800" Value1="600"/></Graphical><Language Type="None"><Language Type="WString" Value="English"/></Language><Corvelle Type="None"><FirstStart Type="Int" Value="0"/></Corvelle></Settings><Meta Name="Aurel"/></Profile>
EOF

  start=$(now)
  "$corvelle" 2>/dev/null &
  pid=$!
  find_window
  # The first frame: the first picture with anything drawn (the start colour, or the
  # login menu already); then the login menu.
  first=$(until_looks '$1 >= 0 && $2 > 5' "first frame")
  login=$(until_looks '$1 > 8' "login menu")
  login_ratios+=("$(awk -v a="$(minus "$login" "$start")" -v b="$(minus "$first" "$start")" 'BEGIN { printf "%.2f", a / b }')")
  printf 'run %d: start -> first frame %.3f s, start -> login %.3f s\n' "$run" "$(minus "$first" "$start")" \
    "$(minus "$login" "$start")"

  # The player's pick: the first entry of the list of players (the panel is centred in
  # the 400 × 500 window; the list's first entry is 126 pixels below its top).
  xdotool mousemove --window "$window" 200 156 click 1
  pick=$(now)
  # The logo: a black picture in the profile's window (800 × 600).
  logo=$(until_looks '$1 >= 0 && $2 < 3' "logo" below-bar)
  xdotool key --window "$window" space
  # The day kitchen's first frame: the picture brightens out of black.
  kitchen=$(until_looks '$2 > 12' "day kitchen" below-bar)
  kitchen_ratios+=("$(awk -v a="$(minus "$kitchen" "$logo")" -v b="$(minus "$logo" "$pick")" 'BEGIN { printf "%.2f", a / b }')")
  printf 'run %d: pick -> logo %.3f s, logo -> kitchen %.3f s\n' "$run" "$(minus "$logo" "$pick")" \
    "$(minus "$kitchen" "$logo")"
  kill -TERM "$pid"
  wait "$pid" || true
  pid=""
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-70s %8s\n' "play flow ($runs runs, medians)" "ratio"
printf '%-70s %8s\n' "start -> login menu / start -> first frame" "$(median "${login_ratios[@]}")"
printf '%-70s %8s\n' "logo -> day kitchen (key at once) / login pick -> logo" "$(median "${kitchen_ratios[@]}")"
