#!/usr/bin/env bash
# The running game's frame cycle under Xvfb, measured from outside and from inside.
#   outside: the real corvelle binary; the time from starting the process until its
#            window shows the start screen's colour (photographed from the X server every
#            few tens of milliseconds, so the figure is rounded up by that much), then,
#            while it shows that screen, per wall second: the CPU time of all its
#            threads, the same plus the X server's (when the script runs its own Xvfb),
#            and its threads' wake-ups (voluntary context switches)
#   inside:  frame_bench, the same launch in-process: frames per second, swaps per
#            second (frames that reached the window: a still picture is not swapped
#            again), CPU and wake-ups per second and the time to the first presented
#            frame, beside the device's bare frame loops
# Goals: the display's refresh rate (Xvfb reports none: the device paces to 60 Hz) at
# under 5 % of one core.
#
#     bench/frame_cycle.sh [seconds to measure, default 10]
#
# It builds and measures the "default" preset; BUILD_DIR names another configured build
# directory instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-10}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

build=${BUILD_DIR:-$root/build/default}
[ -n "${BUILD_DIR:-}" ] || cmake --preset default >/dev/null
cmake --build "$build" --target corvelle frame_bench >/dev/null

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cp -r "$build/game/language" "$workdir/"

shows_start_colour() { # window id
  import -window "$1" -depth 8 rgb:"$workdir/shot.rgb" 2>/dev/null &&
    [ "$(convert -size 400x500 -depth 8 rgb:"$workdir/shot.rgb" -format "%k %[hex:p{0,0}]" info:)" = "1 211917" ]
}

start=$(date +%s.%N)
(cd "$workdir" && exec "$build/game/corvelle" 2>/dev/null) &
pid=$!
window=""
shown=""
for _ in $(seq 1000); do
  [ -z "$window" ] && window=$(xdotool search --name '^Corvelle 1\.0\.0$' 2>/dev/null | head -1 || true)
  if [ -n "$window" ] && shows_start_colour "$window"; then
    shown=$(date +%s.%N)
    break
  fi
  sleep 0.02
done
if [ -z "$shown" ]; then
  kill -9 "$pid" 2>/dev/null || true
  echo "the game did not show its start screen" >&2
  exit 1
fi

# The X server that shows the window, when it is an Xvfb of this display (xvfb-run's).
x_server=""
for candidate in $(pgrep -x Xvfb || true); do
  if tr '\0' ' ' <"/proc/$candidate/cmdline" | grep -q "^Xvfb $DISPLAY "; then
    x_server=$candidate
  fi
done

cpu_ticks() { # pid -> user + system clock ticks of every thread
  awk '{print $14 + $15}' "/proc/$1/stat"
}
wake_ups() { # pid -> voluntary context switches of every thread alive now
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {sum += $2} END {print sum + 0}'
}

sleep 2 # let the start settle
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks "$pid")
x_before=$([ -n "$x_server" ] && cpu_ticks "$x_server" || echo 0)
wakes_before=$(wake_ups "$pid")
measure_start=$(date +%s.%N)
sleep "$seconds"
after=$(cpu_ticks "$pid")
x_after=$([ -n "$x_server" ] && cpu_ticks "$x_server" || echo 0)
wakes_after=$(wake_ups "$pid")
measure_end=$(date +%s.%N)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?

printf '%-52s %10s\n' "real game, outside ($seconds s)" ""
awk -v s="$start" -v e="$shown" 'BEGIN { printf "%-52s %10.0f\n", "  ms from process start to the start colour on screen", 1000 * (e - s) }'
awk -v ticks=$((after - before)) -v hz="$ticks_per_second" -v s="$measure_start" -v e="$measure_end" \
  'BEGIN { printf "%-52s %10.2f\n", "  CPU per wall second, % of one core", 100 * ticks / hz / (e - s) }'
if [ -n "$x_server" ]; then
  awk -v ticks=$((after - before + x_after - x_before)) -v hz="$ticks_per_second" -v s="$measure_start" -v e="$measure_end" \
    'BEGIN { printf "%-52s %10.2f\n", "  the same, X server included, % of one core", 100 * ticks / hz / (e - s) }'
fi
awk -v wakes=$((wakes_after - wakes_before)) -v s="$measure_start" -v e="$measure_end" \
  'BEGIN { printf "%-52s %10.0f\n", "  wake-ups of its threads per wall second", wakes / (e - s) }'
printf '%-52s %10s\n' "  exit status after SIGTERM" "$status"

echo "same launch, inside (frame_bench)"
(cd "$workdir" && "$build/bench/frame_bench" --benchmark_counters_tabular=true 2>/dev/null)
