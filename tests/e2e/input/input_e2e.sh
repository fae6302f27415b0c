#!/usr/bin/env bash
# Sends real key presses, typed text, mouse moves, clicks and wheel steps with xdotool to
# the input recorder (a program on the engine's launch) and checks what reached the input
# manager's entry nodes, then closes it with SIGTERM and expects exit status 0.
#
#     input_e2e.sh <input_recorder>
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

recorder=$(realpath "$1")
workdir=$(mktemp -d)
log="$workdir/input-log.txt"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$workdir"' EXIT
cd "$workdir"
mkdir language # the launch reads the (here empty) language folder

fail() {
  echo "FAIL: $*" >&2
  echo "--- recorded:" >&2
  cat "$log" >&2 || true
  echo "--- stderr:" >&2
  cat "$workdir/stderr.txt" >&2 || true
  exit 1
}

lines() { [ -f "$log" ] && wc -l <"$log" || echo 0; }

# Waits until the lines after line $1 of the log hold the given lines in this order
# (other lines may come between them).
expect_after() {
  local start=$1
  shift
  local wanted
  wanted=$(printf '%s\n' "$@")
  for _ in $(seq 100); do
    if tail -n +"$((start + 1))" "$log" | awk -v wanted="$wanted" '
        BEGIN { count = split(wanted, lines, "\n"); next_line = 1 }
        next_line <= count && $0 == lines[next_line] { next_line++ }
        END { exit next_line <= count }'; then
      return 0
    fi
    sleep 0.1
  done
  fail "expected, in order, after line $start: $*"
}

"$recorder" "$log" 2>"$workdir/stderr.txt" &
pid=$!

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Input recorder$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && grep -qx ready "$log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "the recorder ended early"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Input recorder' within 30 s"
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 10 10
sleep 0.3

# Letters, digits, Escape, Control, the arrows and function keys: virtual-key codes.
start=$(lines)
xdotool key --clearmodifiers a z 0 9 Escape Control_L Left Up Right Down F1 F5 F12
expect_after "$start" \
  "key 65 down" "char 97" "key 65 up" "key 90 down" "char 122" "key 90 up" \
  "key 48 down" "char 48" "key 48 up" "key 57 down" "char 57" "key 57 up" \
  "key 27 down" "char 27" "key 27 up" "key 17 down" "key 17 up" \
  "key 37 down" "key 37 up" "key 38 down" "key 38 up" "key 39 down" "key 39 up" "key 40 down" "key 40 up" \
  "key 112 down" "key 112 up" "key 116 down" "key 116 up" "key 123 down" "key 123 up"

# Delete types the character 127; the key node sees only its release.
start=$(lines)
xdotool key --clearmodifiers Delete
expect_after "$start" "char 127" "key 46 up"
tail -n +"$((start + 1))" "$log" | grep -qx "key 46 down" && fail "the key node saw Delete go down"

# Typed text arrives as characters, shifted ones included.
start=$(lines)
xdotool type --delay 20 'Hi 5!'
expect_after "$start" "char 72" "char 105" "char 32" "char 53" "char 33"

# Mouse moves: the absolute position from window messages (main thread), the relative
# movement from the buffered mouse (a worker); the two interleave freely.
start=$(lines)
xdotool mousemove --window "$window" 40 50
expect_after "$start" "position 40 50"
expect_after "$start" "move 30 0 0" "move 0 40 0"
start=$(lines)
xdotool mousemove_relative -- 7 -3
expect_after "$start" "position 47 47"
expect_after "$start" "move 7 0 0" "move 0 -3 0"

# Clicks: the buttons by their names (X buttons 8 and up are the extra buttons), and the
# wheel, 120 per notch.
start=$(lines)
xdotool click 1 click 3 click 2 click 8 click 9
expect_after "$start" \
  "button 0 down Left button" "button 0 up Left button" \
  "button 1 down Right button" "button 1 up Right button" \
  "button 2 down Middle button" "button 2 up Middle button" \
  "button 3 down Button #4" "button 3 up Button #4" \
  "button 4 down Button #5" "button 4 up Button #5"
# The X server's test pointer has ten buttons, so X button 10 is the last one xdotool
# can press; the names of buttons 6 and 7 are checked by the unit tests.
start=$(lines)
xdotool click 10
expect_after "$start" "button 5 down Button #6" "button 5 up Button #6"
start=$(lines)
xdotool click 4 click 5
expect_after "$start" "move 0 0 120" "move 0 0 -120"

kill -TERM "$pid"
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the recorder still runs 30 s after SIGTERM"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qx closed "$log" || fail "the close request did not reach the recorder"
echo "input reached the entry nodes as expected; closed with exit status 0"
