#!/usr/bin/env bash
# A long stretch of random play on the real program, on an X server of its own, the sound
# to a wave file: keys of all kinds (Aurel's gesture keys among them), mouse moves and
# clicks, window resizes, pauses (Escape), returns to the main menu from the pause menu,
# "Begin" from it, and switches between the window and full screen by the settings bar. After a first start (English, "Aurel") the input is random; when a click
# quits the game it starts again. It watches for faults: the game ending with another
# status than 0 or by a signal, a box of its own besides the game's window, a hang (the
# picture unchanged for two minutes while input goes in, or the window unresponsive),
# a ./user file that no longer parses. Every minute it prints the minutes run, the
# inputs sent and the game's resident memory (VmRSS), and at the end the memory at 1, 10,
# 20 and 30 minutes (those reached) and the faults.
#
#     soak.sh <corvelle> <game folder> <picture_difference> [MINUTES (30)] [SEED]
set -euo pipefail

corvelle=$(realpath "$1")
game=$(realpath "$2")
difference=$(realpath "$3")
minutes=${4:-30}
seed=${5:-$$}
RANDOM=$seed
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=play_lib.sh
source "$here/play_lib.sh"

faults=0
fault() { echo "FAULT at $(elapsed "$soak_start") s: $*"; faults=$((faults + 1)); }

# The first start: the player "Aurel"; the technical settings as they come.
first_start_as_it_comes
soak_start=$start_time
echo "soak: seed $seed, $minutes minutes"

keys=(a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9 space Return
  Escape Tab BackSpace Delete Left Right Up Down Home End Prior Next F1 F2 F3 F4 F5 F6 F7 F8
  F9 F10 F11 F12 shift+Tab ctrl+a ctrl+c ctrl+v alt+Return comma period minus slash Insert)
gestures=(s b f h r c g d p k e t u l m x w o)
inputs=0
restarts=0
pick() { local -n list=$1; echo "${list[RANDOM % ${#list[@]}]}"; }
rnd() { echo $((RANDOM % $1)); }
send_key() { xdotool key --window "$window" --clearmodifiers "$1" 2>/dev/null || true; inputs=$((inputs + 1)); }
send_click() { # x y [button]
  xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}" 2>/dev/null || true
  inputs=$((inputs + 1))
}

# The profiles parse as XML, each with its player's name.
check_profiles() {
  local file
  for file in user/*.user; do
    [ -e "$file" ] || continue
    python3 -c 'import sys, xml.etree.ElementTree as ET; ET.parse(sys.argv[1])' "$file" 2>/dev/null ||
      fault "$file does not parse: $(head -c 300 "$file")"
  done
}

# The game answers: its window takes a new size and reports it.
responds() {
  local w h
  w=$(width) h=$(height)
  xdotool windowsize "$window" $((w - 1)) "$h" 2>/dev/null || return 1
  for _ in $(seq 100); do
    [ "$(width)" = $((w - 1)) ] && { xdotool windowsize "$window" "$w" "$h" 2>/dev/null; return 0; }
    sleep 0.1
  done
  return 1
}

declare -A rss_at
rss() { awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0; }
next_minute=1
last_change=$(now)
shot "$top/last.png"
end=$(awk -v s="$soak_start" -v m="$minutes" 'BEGIN { printf "%.0f", s + m * 60 }')
while above "$end" "$(now)"; do
  # The game ended: by Quit (status 0, a new start) or by a fault.
  if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" = 0 ] || fault "the game ended with status $status: $(grep -v '^ALSA\|^AL lib' stderr.txt | tail -5)"
    check_profiles
    restarts=$((restarts + 1))
    cp stderr.txt "$top/stderr-$restarts.txt" 2>/dev/null || true
    start_game
    sleep 2
    continue
  fi
  W=$(width) H=$(height)
  [ -n "$W" ] && [ "$W" -gt 0 ] || { sleep 0.2; continue; }
  action=$(rnd 100)
  if [ "$action" -lt 30 ]; then
    send_key "$(pick keys)"
  elif [ "$action" -lt 45 ]; then
    send_key "$(pick gestures)"
  elif [ "$action" -lt 60 ]; then
    xdotool mousemove --window "$window" "$(rnd "$W")" "$(rnd "$H")" 2>/dev/null || true
    inputs=$((inputs + 1))
  elif [ "$action" -lt 75 ]; then
    send_click "$(rnd "$W")" "$(rnd "$H")" $((RANDOM % 5 == 0 ? 3 : 1))
  elif [ "$action" -lt 79 ]; then
    # A new window size.
    xdotool windowsize "$window" $((400 + $(rnd 624))) $((300 + $(rnd 468))) 2>/dev/null || true
    inputs=$((inputs + 1))
  elif [ "$action" -lt 85 ]; then
    send_key Escape # a pause, or a menu closed
  elif [ "$action" -lt 89 ]; then
    # Back to the main menu from the pause menu.
    send_key Escape
    sleep 0.5
    send_click $(((W - 300) / 2 + 150)) $(((H - 178) / 2 + 135))
  elif [ "$action" -lt 93 ]; then
    # "Begin" (or the first chapter) from the day menu.
    send_click 216 $(((H - 372) / 2 + 236))
  elif [ "$action" -lt 96 ]; then
    # The settings bar's full-screen button (shown over the day kitchen).
    send_click $((W - 572 + 230)) 34
  else
    send_key "$(pick gestures)"
    send_key "$(pick gestures)"
  fi
  sleep "0.$((RANDOM % 4))"

  # Once every few seconds: the picture, the boxes, the minute's figures.
  if [ $((inputs % 20)) = 0 ]; then
    if shot "$top/now.png" 2>/dev/null && above "$(differ "$top/last.png" "$top/now.png" 0 0 "$W" "$H")" 0.05; then
      last_change=$(now)
      mv "$top/now.png" "$top/last.png"
    elif above "$(awk -v l="$last_change" -v n="$(now)" 'BEGIN { print n - l }')" 120; then
      if responds; then
        last_change=$(now)
      else
        fault "hang: the picture has not changed for two minutes and the window does not answer"
        kill -ABRT "$pid" 2>/dev/null || true
      fi
    fi
    others=$(xdotool search --pid "$pid" 2>/dev/null | grep -vx "$window" | while read -r id; do
      xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && xdotool getwindowname "$id"; done || true)
    [ -n "$others" ] && fault "a box of its own: $others" && sleep 5
  fi
  ran=$(awk -v s="$soak_start" -v n="$(now)" 'BEGIN { printf "%.0f", (n - s) / 60 - 0.5 }')
  if [ "$ran" -ge "$next_minute" ]; then
    rss_at[$next_minute]=$(rss)
    check_profiles
    echo "minute $next_minute: $inputs inputs, RSS ${rss_at[$next_minute]} kB, $restarts restarts, $faults faults"
    next_minute=$((next_minute + 1))
  fi
done

check_profiles
if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" = 0 ] || fault "the game ended with status $status on TERM"
fi
check_profiles
grep -v '^ALSA\|^AL lib' stderr.txt | tail -5 || true
curve=""
for m in 1 10 20 30; do [ -n "${rss_at[$m]:-}" ] && curve="$curve $m min ${rss_at[$m]} kB;"; done
echo "soak: $minutes minutes, $inputs inputs, $restarts restarts (Quit clicked), RSS:$curve faults: $faults"
[ "$faults" = 0 ]
