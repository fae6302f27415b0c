#!/usr/bin/env bash
# The widget gallery on the engine's real launch, driven with xdotool the way a player
# drives it: the mouse moves over a button, clicks a label field and types into it (with
# Control+A, the arrows, Shift+Home and a mouse drag selecting text), drags the window by
# its title bar and the heat bar's block, ticks a check box, chooses from a drop-down list
# and selects in a list. The gallery logs the GUI events it receives and, when asked with
# SIGUSR1, writes the picture the desktop drew, the places of its surfaces and a line of
# state. The events, the state and the pictures are checked: the first picture against
# the headless gallery's checked-in one, the last against tests/e2e/widgets/
# gallery-tried.png, and both against captures of the real window where the GUI is opaque.
#
#     widgets_e2e.sh <widget_gallery> <picture_compare> <source folder>
#
# With CORVELLE_UPDATE_PICTURES set, the last picture is written over gallery-tried.png.
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

gallery=$(realpath "$1")
compare=$(realpath "$2")
source_dir=$(realpath "$3")
fixtures="$source_dir/tests/gui/fixtures/gallery"
tried="$source_dir/tests/e2e/widgets/gallery-tried.png"
workdir=$(mktemp -d)
log="$workdir/log.txt"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$workdir"' EXIT
cd "$workdir"
mkdir -p data/ui fonts shots language # the launch reads the (here empty) language folder
cp "$fixtures/gallery.xml" "$fixtures/gallery.cps" data/ui/
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf fonts/DejaVuSans.ttf
cat >fonts/fonts.xml <<'FONTS'
<?xml version="1.0" encoding="utf-8"?>
<Fonts default="DejaVu Sans">
  <Family name="DejaVu Sans"><Face name="normal" file="DejaVuSans.ttf"/></Family>
</Fonts>
FONTS

fail() {
  echo "FAIL: $*" >&2
  echo "--- events and states:" >&2
  grep -v ' OnScroll 0 0$' "$log" >&2 || true
  echo "--- stderr:" >&2
  grep -v '^ALSA' "$workdir/stderr.txt" >&2 || true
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
  for _ in $(seq 150); do
    if tail -n +"$((start + 1))" "$log" | awk -v wanted="$wanted" '
        BEGIN { count = split(wanted, lines, "\n"); next_line = 1 }
        next_line <= count && $0 == lines[next_line] { next_line++ }
        END { exit next_line <= count }'; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the gallery ended"
    sleep 0.1
  done
  fail "expected, in order, after line $start: $*"
}

# Waits until the drags of surface $2 logged after line $1 add up to ($3, $4).
expect_dragged() {
  local sum=""
  for _ in $(seq 150); do
    sum=$(tail -n +"$(($1 + 1))" "$log" |
      awk -v name="$2" '$1 == name && $2 == "MouseDrag" { x += $3; y += $4 } END { print x + 0, y + 0 }')
    [ "$sum" = "$3 $4" ] && return 0
    sleep 0.1
  done
  fail "$2 was dragged by $sum, not by $3 $4"
}

# Asks for a picture until one shows the GUI with the cursor at ($1, $2); sets picture,
# places and state.
shots=0
shot() {
  for _ in $(seq 50); do
    local start
    start=$(lines)
    shots=$((shots + 1))
    kill -USR1 "$pid"
    expect_after "$start" "shot $shots"
    state=$(grep '^state ' "$log" | tail -1)
    picture="shots/shot-$shots.png"
    places="shots/shot-$shots.places"
    [[ "$state" == "state $1 $2 "* ]] && return 0
    sleep 0.05
  done
  fail "the GUI never saw the cursor at $1 $2 ($state)"
}

# The centre of a surface (by its path of names) in the last places, or its place.
centre() {
  awk -v name="$1" '$1 == name { print int($2 + $4 / 2), int($3 + $5 / 2); found = 1; exit }
    END { exit !found }' "$places" || fail "no surface $1 in $places"
}
place() {
  awk -v name="$1" '$1 == name { print $2, $3, $4, $5; found = 1; exit } END { exit !found }' \
    "$places" || fail "no surface $1 in $places"
}

move() { xdotool mousemove --window "$window" --sync "$1" "$2" 2>/dev/null || xdotool mousemove --window "$window" "$1" "$2"; }
click_at() {
  move "$1" "$2"
  shot "$1" "$2"
  xdotool click 1
}

# Compares a GUI picture with what the window shows, where the GUI is opaque.
check_window() {
  if ! command -v import >/dev/null; then
    echo "no ImageMagick import: the window's own picture is not checked"
    return 0
  fi
  import -window "$window" "png:$workdir/window-$1.png"
  "$compare" "$2" "$workdir/window-$1.png" 2 opaque || fail "the window does not show the GUI's $1 picture"
}

"$gallery" "$log" shots 2>"$workdir/stderr.txt" &
pid=$!
window=""
for _ in $(seq 300); do
  if grep -qx ready "$log" 2>/dev/null; then
    window=$(xdotool search --name '^Widget gallery$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
  fi
  kill -0 "$pid" 2>/dev/null || fail "the gallery ended early"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Widget gallery' within 30 s"
xdotool windowfocus --sync "$window"

# At rest the gallery is drawn as the headless one (the widget tests' golden picture).
move 318 184
shot 318 184
"$compare" "$fixtures/gallery.png" "$picture" 2 || fail "the gallery at rest is not the checked-in picture"
check_window start "$picture"
echo "at rest: the same picture as the headless gallery, on the desktop and in the window"

# Hovering a button.
start=$(lines)
read -r x y < <(centre Kitchen/Surface/Content/Spices/Content/Pepper)
move "$x" "$y"
expect_after "$start" "Pepper MouseEnter"

# The name field: a click right of its text begins editing with the caret at the end;
# Control+A and typing replace the text; two Lefts and Shift+Home select "Mi", typed
# over; Return ends editing.
read -r fx fy fw fh < <(place Kitchen/Surface/Content/Name)
start=$(lines)
click_at "$((fx + fw - 4))" "$((fy + fh / 2))"
expect_after "$start" "Name MousePress" "Name MouseRelease" "Name OnPressed"
start=$(lines)
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 40 'Mira'
expect_after "$start" "Name OnChange Mira"
start=$(lines)
xdotool key --clearmodifiers Left Left shift+Home
xdotool type --delay 40 'Ki'
expect_after "$start" "Name OnChange Kira"
start=$(lines)
xdotool key --clearmodifiers End Return
expect_after "$start" "Name OnChoose"

# A press on the text's start dragged to its end begins editing with all of it
# selected; typing replaces it.
start=$(lines)
move "$((fx + 3))" "$((fy + fh / 2))"
shot "$((fx + 3))" "$((fy + fh / 2))"
xdotool mousedown 1
expect_after "$start" "Name MousePress"
move "$((fx + fw - 4))" "$((fy + fh / 2))"
expect_dragged "$start" Name "$((fw - 7))" 0
xdotool mouseup 1
expect_after "$start" "Name MouseRelease" "Name OnPressed"
start=$(lines)
xdotool type --delay 40 'Vera'
expect_after "$start" "Name OnChange Vera"
xdotool key --clearmodifiers Return
expect_after "$start" "Name OnChoose"

# The window dragged by its title bar, 20 right and 8 down.
read -r kx ky _ _ < <(place Kitchen)
read -r x y < <(centre Kitchen/Surface/Titlebar/Drag)
move "$x" "$y"
shot "$x" "$y"
start=$(lines)
xdotool mousedown 1
expect_after "$start" "Drag MousePress"
move "$((x + 20))" "$((y + 8))"
expect_dragged "$start" Drag 20 8
xdotool mouseup 1
expect_after "$start" "Drag MouseRelease"
shot "$((x + 20))" "$((y + 8))"
[ "$(place Kitchen)" = "$((kx + 20)) $((ky + 8)) 196 170" ] || fail "the window is at $(place Kitchen)"

# The heat bar's block dragged 62 pixels right: 75 × 62 / (166 − 41) = 37.
read -r x y < <(centre Kitchen/Surface/Content/Heat/ScrollArea/ScrollBlock)
move "$x" "$y"
shot "$x" "$y"
start=$(lines)
xdotool mousedown 1
expect_after "$start" "ScrollBlock MousePress"
move "$((x + 62))" "$y"
expect_dragged "$start" ScrollBlock 62 0
xdotool mouseup 1
expect_after "$start" "Heat OnScroll 37 0" "ScrollBlock MouseRelease"

# The sugar ticked.
start=$(lines)
read -r x y < <(centre Kitchen/Surface/Content/Sugar)
click_at "$x" "$y"
expect_after "$start" "Sugar OnChanged"

# Spelt chosen from the drop-down list: its button opens the popup below it.
start=$(lines)
read -r x y < <(centre Kitchen/Surface/Content/Bread/Button)
click_at "$x" "$y"
expect_after "$start" "Button OnPressed"
move 318 184
shot 318 184
spelt=$(awk '$1 ~ /\/Spelt$/ { print $1; exit }' "$places")
[ -n "$spelt" ] || fail "the drop-down list's popup shows no Spelt"
start=$(lines)
read -r x y < <(centre "$spelt")
click_at "$x" "$y"
expect_after "$start" "Bread OnChange Spelt" "Bread OnChoose"

# Salt selected in the pantry list.
start=$(lines)
read -r x y < <(centre Pantry/Salt)
click_at "$x" "$y"
expect_after "$start" "Pantry OnSelect"

# The gallery after all that, with the cursor away from every widget.
move 318 184
shot 318 184
[ "$state" = "state 318 184 Vera 4 4 4 37" ] || fail "state: $state"
if [ -n "${CORVELLE_UPDATE_PICTURES:-}" ]; then
  cp "$picture" "$tried"
  echo "written: $tried"
fi
"$compare" "$tried" "$picture" 2 || fail "the tried gallery is not the checked-in picture"
check_window tried "$picture"
echo "tried: the picture after the input is the checked-in one, on the desktop and in the window"

kill -TERM "$pid"
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the gallery still runs 30 s after SIGTERM"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qx "closed 0" "$log" || fail "the gallery did not close normally"
echo "widgets end to end: OK"
