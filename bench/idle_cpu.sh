#!/usr/bin/env bash
# CPU time of still screens, each against a moving reference measured in the same run
# (percent of one core: CPU seconds of every thread per wall second):
#   - the game's login menu (a first start: the language list) left alone, against the
#     same menu while the mouse moves over it without pause;
#   - the kitchen in the viewer paused with Escape (the pause menu over the stopped
#     scene), against the same kitchen running.
# A still screen presents no frames (it waits for input, timers and changes), so its
# figure should be a small fraction of its reference. Goal: under 5 % of one core.
# Beside each figure: the program's thread wake-ups per second (voluntary context
# switches of all its threads), which an idle program keeps near the few its timers need.
#
# With a second build folder the paused kitchen is measured with that build as well, in
# the same run (e.g. a build of the previous commit), and the two are compared.
#
#     bench/idle_cpu.sh [seconds to measure, default 10] [build folder, default build/default]
#                       [build folder to compare the paused kitchen with]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-10}
build=$(realpath "${2:-$root/build/default}")
baseline=""
[ -n "${3:-}" ] && baseline=$(realpath "$3")

if [ -z "${IDLE_CPU_OWN_DISPLAY:-}" ]; then
  export IDLE_CPU_OWN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

corvelle=$build/game/corvelle
nfview=$build/tools/nfview
game=$build/game
[ -x "$corvelle" ] && [ -x "$nfview" ] || { echo "build corvelle and nfview first ($build)" >&2; exit 1; }

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; } # user + system ticks, all threads
# Voluntary context switches of every thread of the program: each is a wait that ended,
# i.e. a wake-up (a yield or a preemption counts as involuntary and is left out).
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }

work=$(mktemp -d)
pid=""
mover=""
trap '[ -n "$mover" ] && kill "$mover" 2>/dev/null; [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT

# Starts a program in a fresh folder beside the game's language and data; sets pid and
# window.
start() {
  local folder=$work/run$RANDOM
  mkdir -p "$folder"
  ln -s "$game/language" "$folder/language"
  [ -e "$game/data" ] && ln -s "$game/data" "$folder/data"
  [ -e "$game/data.nfpacked" ] && ln -s "$game/data.nfpacked" "$folder/data.nfpacked"
  (cd "$folder" && exec "$@") >"$work/program.log" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --pid "$pid" --name '^Corvelle' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$work/program.log" >&2; echo "$1 ended before its window showed" >&2; exit 1; }
    sleep 0.1
  done
  echo "no window from $1 within 30 s" >&2
  exit 1
}

stop() {
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

# Percent of one core the program used over `seconds`, then its wake-ups per second.
measure() {
  local before after start end woken rested
  woken=$(switches "$pid")
  before=$(cpu_ticks "$pid")
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  rested=$(switches "$pid")
  end=$(date +%s.%N)
  awk -v ticks=$((after - before)) -v hz="$ticks_per_second" -v s="$start" -v e="$end" \
    -v w=$((rested - woken)) 'BEGIN { printf "%.2f %.0f", 100 * ticks / hz / (e - s), w / (e - s) }'
}

# Waits until the window's picture stops changing (two grabs 0.5 s apart equal), at most
# 60 s: the start, a scene's loading or a fade is over.
settle() {
  local previous="" shot
  for _ in $(seq 120); do
    shot=$(import -window "$window" -depth 8 rgb:- 2>/dev/null | md5sum || true)
    [ -n "$previous" ] && [ "$shot" = "$previous" ] && return 0
    previous=$shot
    sleep 0.5
  done
  echo "the picture of $window never settled" >&2
  exit 1
}

# Moves the mouse over the window without pause until killed.
move_mouse() {
  (
    while :; do
      for x in 100 140 180 220 260 300; do xdotool mousemove --window "$window" "$x" 200 2>/dev/null || true; done
    done
  ) &
  mover=$!
}
stop_mouse() { kill "$mover" 2>/dev/null || true; wait "$mover" 2>/dev/null || true; mover=""; }

# The login menu: still, then with the mouse moving over it.
start "$corvelle"
settle
sleep 2
login_still=$(measure)
move_mouse
login_moving=$(measure)
stop_mouse
stop

# The kitchen in the viewer: running, then paused (the pause menu over the stopped scene).
settle_kitchen() { sleep 5; } # the scene moves by itself: no still picture to wait for
kitchen() {
  start "$1" ./data/kitchen/Kitchen.xml
  settle_kitchen
  kitchen_running=$(measure)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" Escape
  sleep 1
  settle
  sleep 2
  kitchen_paused=$(measure)
  stop
}
kitchen "$nfview"
if [ -n "$baseline" ]; then
  game=$baseline/game
  [ -x "$baseline/tools/nfview" ] || { echo "build nfview in $baseline first" >&2; exit 1; }
  [ -e "$game/data" ] || [ -e "$game/data.nfpacked" ] || game=$build/game
  after_running=$kitchen_running after_paused=$kitchen_paused
  kitchen "$baseline/tools/nfview"
  base_running=$kitchen_running base_paused=$kitchen_paused
  kitchen_running=$after_running kitchen_paused=$after_paused
fi

cpu() { echo "${1% *}"; }
wakes() { echo "${1#* }"; }
ratio() { awk -v a="$(cpu "$1")" -v b="$(cpu "$2")" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }'; }
row() { printf '%-44s %12s %12s %12s\n' "$1" "$(cpu "$2")" "$3" "$(wakes "$2")"; }
printf '%-44s %12s %12s %12s\n' "CPU per wall second ($seconds s each)" "% of a core" "ratio" "wake-ups/s"
row "login menu, mouse moving (reference)" "$login_moving" 1
row "login menu, still" "$login_still" "$(ratio "$login_still" "$login_moving")"
row "kitchen running (reference)" "$kitchen_running" 1
row "kitchen paused" "$kitchen_paused" "$(ratio "$kitchen_paused" "$kitchen_running")"
if [ -n "$baseline" ]; then
  row "compared build: kitchen running" "$base_running" 1
  row "compared build: kitchen paused" "$base_paused" "$(ratio "$base_paused" "$base_running")"
  echo "kitchen paused, this build ÷ compared build: CPU $(ratio "$kitchen_paused" "$base_paused")," \
    "wake-ups $(awk -v a="$(wakes "$kitchen_paused")" -v b="$(wakes "$base_paused")" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "n/a" }')"
fi
awk -v a="$(cpu "$login_still")" -v b="$(cpu "$kitchen_paused")" \
  'BEGIN { if (a < 5.0 && b < 5.0) print "goal (still screens < 5 % of one core): met"; else print "goal (still screens < 5 % of one core): NOT met" }'
