#!/usr/bin/env bash
# CPU time the running game uses per second of wall time while it only keeps its
# window alive, next to the same program built with polling idle waits
# (-DCORVELLE_SPIN_WAITS=ON: workers sleep 1 ms or yield, the main loop yields).
# Goal: under 2 % of one core.
#
#     bench/idle_cpu.sh [seconds to measure, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-10}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

build() { # build directory, extra configure options...
  local directory=$1
  shift
  cmake -S "$root" -B "$directory" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELLE_TESTS=OFF "$@" >/dev/null
  cmake --build "$directory" --target corvelle >/dev/null
}

build "$root/build/idle-blocking" -DCORVELLE_SPIN_WAITS=OFF
build "$root/build/idle-spinning" -DCORVELLE_SPIN_WAITS=ON

ticks_per_second=$(getconf CLK_TCK)

cpu_ticks() { # pid -> user + system clock ticks of every thread
  awk '{print $14 + $15}' "/proc/$1/stat"
}

measure() { # program -> percent of one core
  local program=$1 workdir
  workdir=$(mktemp -d)
  cp -r "$(dirname "$program")/language" "$workdir/" # the game runs beside its language folder
  (cd "$workdir" && exec "$program") &
  local pid=$!
  local window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name '^Corvelle 1\.0\.0$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    kill -9 "$pid" 2>/dev/null || true
    echo "no window from $program" >&2
    return 1
  fi
  sleep 2 # let the start settle
  local before after start end
  before=$(cpu_ticks "$pid")
  start=$(date +%s.%N)
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  end=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" || true
  rm -rf "$workdir"
  awk -v ticks=$((after - before)) -v hz="$ticks_per_second" -v s="$start" -v e="$end" \
    'BEGIN { printf "%.2f", 100 * ticks / hz / (e - s) }'
}

blocking=$(measure "$root/build/idle-blocking/game/corvelle")
spinning=$(measure "$root/build/idle-spinning/game/corvelle")

printf '%-48s %10s\n' "idle game, CPU per wall second ($seconds s)" "% of a core"
printf '%-48s %10s\n' "waits on conditions (the build)" "$blocking"
printf '%-48s %10s\n' "polling waits (-DCORVELLE_SPIN_WAITS=ON)" "$spinning"
awk -v b="$blocking" 'BEGIN { if (b < 2.0) print "goal (< 2 % of one core): met"; else print "goal (< 2 % of one core): NOT met" }'
