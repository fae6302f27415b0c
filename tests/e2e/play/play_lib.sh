# shellcheck shell=bash
# The shell pieces the end-to-end plays share: an X server of their own (1024 × 768), a
# fresh game folder whose sound goes to a wave file, the game started and watched,
# pictures taken, compared and waited on, the first start as it comes and the day
# kitchen's menu judged. Sourced after `corvelle` and `difference` are set (absolute
# paths) and `game` names the build's game folder.

top=$(mktemp -d)
pid=""
xserver=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -n "$xserver" ] && kill "$xserver" 2>/dev/null || true
  rm -rf "$top"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$top/game/stderr.txt" ] && grep -v '^ALSA\|^AL lib' "$top/game/stderr.txt" >&2 || true
  if [ -n "${PLAY_KEEP_FAILURE:-}" ]; then
    mkdir -p "$PLAY_KEEP_FAILURE" && cp -r "$top"/shots "$top"/now.png "$top"/before.png "$top"/sound.wav "$PLAY_KEEP_FAILURE"/ 2>/dev/null || true
  fi
  exit 1
}

# An X server of our own, 1024 × 768: the game's window takes the focus and must not be
# covered by other tests' windows.
for number in $(seq 71 120); do
  [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xserver=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$number" ] && break
    kill -0 "$xserver" 2>/dev/null || break
    sleep 0.05
  done
  if [ -e "/tmp/.X11-unix/X$number" ] && kill -0 "$xserver" 2>/dev/null; then
    export DISPLAY=":$number"
    break
  fi
  xserver=""
done
[ -n "$xserver" ] || fail "no X server could be started"

# A fresh game folder (again with each call): the build's language files and data, no
# profiles; the shell moves into it.
fresh_game_folder() {
  rm -rf "$top/game"
  mkdir -p "$top/game" "$top/shots"
  cd "$top/game"
  cp -r "$game/language" .
  ln -s "$game/data" data
  ln -s "$game/data.nfpacked" data.nfpacked
}
fresh_game_folder
# The sound goes to a wave file.
printf '[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n[wave]\nfile=%s\n' \
  "$top/sound.wav" >"$top/alsoft.conf"
export ALSOFT_CONF="$top/alsoft.conf" ALSOFT_DRIVERS=wave

start_time=0
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# The game runs at the shell's own priority: its story's time is the frames' time (at
# most a tenth of a second each), so a game starved by busier neighbours tells its
# story many times slower than its sound plays. PLAY_NICE lowers it.
start_game() {
  rm -f "$top/sound.wav"
  nice -n "${PLAY_NICE:-0}" "$corvelle" 2>stderr.txt &
  pid=$!
  start_time=$(now)
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name '^Corvelle 1\.0\.0$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended before showing its window"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window titled 'Corvelle 1.0.0' within 30 s"
}

size() { xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
width() { size | cut -dx -f1; }
height() { size | cut -dx -f2; }

wait_size() { # WxH, what for
  for _ in $(seq 300); do
    [ "$(size)" = "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended waiting for $2"
    sleep 0.1
  done
  fail "the window is $(size), not $1 ($2)"
}

# A picture of the window's client area.
shots=0
# A busy machine may keep a picture waiting for seconds: it is tried three times.
shot() { # file
  local attempt
  for attempt in 1 2 3; do
    timeout 20 import -window "$window" "$1" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
  done
  fail "no picture of the window"
}
# Mean grey (0 to 255) of a region of a picture.
grey() { # picture x y w h
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format '%[fx:round(mean*255)]' info:
}
differ() { # a b x0 y0 x1 y1 -> mean difference
  "$difference" "$1" "$2" "$3" "$4" "$5" "$6" || echo 255
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# Waits until the picture holds still (pictures 0.4 s apart differ by at most 0.5 over
# the region three times in a row: a slow machine draws few frames a second) and the
# test function agrees; leaves it in $top/now.png. A region over the moving world (the
# see-through menus in the kitchen, whose camera drifts) is given a larger tolerance:
# `tolerance=4 settle ...`.
settle() { # what x0 y0 x1 y1 [test command...]
  local what=$1 x0=$2 y0=$3 x1=$4 y1=$5 still=0 last_difference="" began
  began=$(now)
  shift 5
  shot "$top/before.png"
  for _ in $(seq 150); do
    sleep 0.4
    shot "$top/now.png"
    last_difference=$(differ "$top/before.png" "$top/now.png" "$x0" "$y0" "$x1" "$y1")
    if ! above "$last_difference" "${tolerance:-0.5}" &&
      { [ $# -eq 0 ] || "$@" "$top/now.png"; }; then
      still=$((still + 1))
      if [ "$still" -ge 3 ]; then
        [ -z "${PLAY_TRACE:-}" ] || echo "   $what settled in $(elapsed "$began") s"
        return 0
      fi
    else
      still=0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the game ended waiting for $what"
    mv "$top/now.png" "$top/before.png"
  done
  fail "no settled picture of $what (the last two pictures differ by $last_difference)"
}
# Waits until the test function agrees on a picture; leaves it in $top/now.png.
until_seen() { # what seconds test command...
  local what=$1 seconds=$2
  shift 2
  local deadline
  deadline=$(awk -v s="$seconds" -v n="$(now)" 'BEGIN { printf "%.2f", n + s }')
  while above "$deadline" "$(now)"; do
    shot "$top/now.png"
    "$@" "$top/now.png" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended waiting for $what"
    sleep 0.15
  done
  fail "no picture of $what within $seconds s"
}
# Keeps the picture as the step's picture NN-name.
keep_shot() { # number name
  cp "$top/now.png" "$top/shots/play-$1-$2.png"
}

click() { # x y
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.15
  xdotool click 1
}
# Clicks and waits until the region's picture has changed (by more than 1 on average)
# and holds still again; leaves the picture in $top/now.png.
click_and_see() { # x y what x0 y0 x1 y1
  local x=$1 y=$2 what=$3 x0=$4 y0=$5 x1=$6 y1=$7
  shot "$top/unclicked.png"
  click "$x" "$y"
  changed() { above "$(differ "$top/unclicked.png" "$1" "$x0" "$y0" "$x1" "$y1")" 1; }
  until_seen "$what" 120 changed
  settle "$what" "$x0" "$y0" "$x1" "$y1"
}
key() { # key name
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers "$1"
}

# The wave file's length in seconds of sound so far (44-byte header, 44100 Hz, stereo,
# 16 bits).
sound_seconds() {
  local bytes
  bytes=$(stat -c %s "$top/sound.wav" 2>/dev/null || echo 44)
  awk -v b="$bytes" 'BEGIN { printf "%.3f", (b - 44) / (44100 * 4) }'
}


# The root mean square of the wave file's samples from one time to another (seconds), or
# of the loudest window of the given length between them.
loudness() { # from to [window seconds: the loudest window of that length]
  python3 - "$top/sound.wav" "$@" <<'PYTHON'
import array, math, sys
path, start, end = sys.argv[1], max(0.0, float(sys.argv[2])), float(sys.argv[3])
window = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
with open(path, "rb") as wave:
    data = wave.read()
samples = array.array("h", data[44:44 + (len(data) - 44) // 2 * 2])
def rms(first, last):
    part = samples[first:last]
    return math.sqrt(sum(s * s for s in part) / len(part)) if part else 0.0
first, last = int(start * 44100) * 2, int(end * 44100) * 2
if window <= 0:
    print("%.1f" % rms(first, last))
else:
    step, size = 44100, int(window * 44100) * 2
    print("%.1f" % max([rms(at, at + size) for at in range(first, max(first + 1, last - size), step)] or [0.0]))
PYTHON
}

varied() { above "$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation*255]' info:)" 8; }

# A first start up to the new player: the language list, English, the name "Aurel"
# typed and "Create"; the pictures of the two pages are kept as play-01 and play-02.
create_aurel() {
  start_game
  wait_size 400x500 "the login window"
  settle "the login menu" 0 0 400 500 varied
  keep_shot 01 languages
  click_and_see 200 164 "the new player's page" 0 0 400 500
  click 200 182
  shot "$top/unclicked.png"
  xdotool type --delay 50 "Aurel"
  typed() { above "$(differ "$top/unclicked.png" "$1" 0 0 400 500)" 0.2; }
  until_seen "the typed name" 60 typed
  settle "the typed name" 0 0 400 500
  keep_shot 02 new-player
  click 308 433
  for _ in $(seq 100); do [ -f user/Aurel.user ] && break; sleep 0.1; done
  [ -f user/Aurel.user ] || fail "Create wrote no ./user/Aurel.user"
}

# The first start as it comes: English, the new player "Aurel", the technical settings
# applied as they come (a window of the screen's size less 100: W=924 H=668).
first_start_as_it_comes() {
  create_aurel
  wait_size 924x668 "the technical settings' window"
  W=924 H=668
  # "Apply" at the dialog's foot (its height depends on the boxes it shows).
  apply_y() { if above "$(grey "$1" 630 568 120 20)" 100; then echo 578; elif above "$(grey "$1" 630 479 120 20)" 100; then echo 489; fi; }
  apply_shown() { [ -n "$(apply_y "$1")" ]; }
  settle "the technical settings" 0 0 924 668 apply_shown
  click 690 "$(apply_y "$top/now.png")"
}

# The day kitchen in a window of W × H. Its camera goes slowly round the table and the
# menus are see-through, so its pictures are never compared with earlier ones: they are
# judged by what lies over the room, and a picture of its menu counts as settled within
# a tolerance of 20 (`settle_kitchen_menu`: on a busy machine the pictures are seconds
# apart, and the camera goes on between them).
lit() { above "$(grey "$1" 0 60 "$W" $((H - 60)))" 30; }
# The main menu at the left (menu_x0, menu_y0, 320 × 372); the technical settings in the
# middle (tx0, ty0, 640 × 556).
kitchen_places() {
  menu_x0=56 menu_y0=$(((H - 372) / 2))
  tx0=$(((W - 640) / 2)) ty0=$(((H - 556) / 2))
}
# The menu's dark panel over the bright wall and table (about 150 alone, 50 with it).
menu_shown() { kitchen_places; ! above "$(grey "$1" $((menu_x0 + 20)) $((menu_y0 + 120)) 280 100)" 70; }
# The bright wall above the table where the settings' title bar would be.
room_clear() { kitchen_places; above "$(grey "$1" $((tx0 + 10)) $((ty0 + 5)) 290 20)" 150; }
# The settings bar at the top right.
bar_shown() { ! above "$(grey "$1" $((W - 560)) 14 540 40)" 80; }
# The kitchen's main menu with nothing over it.
kitchen_menu() { room_clear "$1" && bar_shown "$1" && menu_shown "$1"; }
not_kitchen() { ! kitchen_menu "$1"; }
# The technical settings over the kitchen: their dark title bar over the bright wall.
settings_shown() { kitchen_places; ! above "$(grey "$1" $((tx0 + 10)) $((ty0 + 5)) 290 20)" 100; }
open_settings() { # the settings bar's "Settings"
  kitchen_places
  click $((W - 572 + 358)) 34
  until_seen "the settings" 60 settings_shown
  tolerance=2 settle "the settings" $tx0 $ty0 $((tx0 + 640)) $((ty0 + 556)) settings_shown
}
# The menu's words: its bright letters where they stand over the dark panel (the room
# behind it stays below their grey wherever the camera is; Aurel's icons at the panel's
# right are left out), as a black and white picture.
menu_letters() { # picture mask
  kitchen_places
  convert "$1" -crop "192x94+$((menu_x0 + 28))+$((menu_y0 + 116))" +repage -colorspace Gray -threshold 70% "$2"
}
# The menu's words differ between two pictures.
other_words() { # picture picture
  menu_letters "$1" "$top/letters-a.png" && menu_letters "$2" "$top/letters-b.png" &&
    above "$(differ "$top/letters-a.png" "$top/letters-b.png" 0 0 192 94)" 4
}
settle_kitchen_menu() { # what [test command...]: by default, kitchen_menu
  local what=$1
  shift
  [ $# -gt 0 ] || set -- kitchen_menu
  kitchen_places
  tolerance=20 settle "$what" $menu_x0 $menu_y0 $((menu_x0 + 320)) $((menu_y0 + 372)) "$@"
}
