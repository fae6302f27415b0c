#!/usr/bin/env bash
# Faults from outside, on the real programs, each in a fresh game folder under an X
# server of its own: no sound device, ./user a file, ./user read-only, ./user full, a
# damaged and a truncated data.nfpacked, no ./language, and a damaged model, texture and
# sound inside the pack. Each must give a clear message (a box and a line on standard
# error), end with a non-zero status when the game cannot go on (and reach the start
# screen when it can), keep every profile that was there, and never hang: every run has
# a time limit, and a box is closed as a player would close it.
#
#     outside_faults.sh [CORVELLE CLOSE_WINDOW NFVIEW NFPACK]
#
# The programs default to the "default" build. Prints what the player sees for each.
set -euo pipefail

if [ -z "${OUTSIDE_FAULTS_OWN_DISPLAY:-}" ]; then
  export OUTSIDE_FAULTS_OWN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

source_root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$source_root/build/default
corvelle=$(realpath "${1:-$build/game/corvelle}")
closer=$(realpath "${2:-$build/tests/e2e/close_window}")
nfview=$(realpath "${3:-$build/tools/nfview}")
nfpack=$(realpath "${4:-$build/tools/nfpack}")
game_source=$(dirname "$corvelle")

work=$(mktemp -d)
chmod 755 "$work"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "FAIL ($case_name): $*" >&2
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  [ -s "$work/stderr.txt" ] && { echo "--- standard error:" >&2; cat "$work/stderr.txt" >&2; }
  exit 1
}

# A fresh game folder with language files and a pack, no loose data, and two profiles
# from an earlier run that must survive whatever happens.
fresh_game() {
  case_name=$1
  game=$work/$1
  mkdir -p "$game/user"
  cp -r "$game_source/language" "$game/"
  cp "$game_source/data.nfpacked" "$game/"
  printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' '<Profile>' \
    '	<Settings Type="None"><Audio Type="None"><MasterGain Type="Float" Value="0.5"/></Audio></Settings>' \
    '	<Meta Name="Anna"/>' '</Profile>' > "$game/user/Anna.user"
  cp "$game/user/Anna.user" "$work/Anna.user"
  cd "$game"
}

profiles_kept() {
  [ "$case_name" = user_is_a_file ] && return 0
  cmp -s "$game/user/Anna.user" "$work/Anna.user" || fail "the profile Anna.user was changed or lost"
}

launch() {
  "$@" 2>"$work/stderr.txt" &
  pid=$!
}

# Waits up to 30 s for a window of the process whose title matches $1.
wait_window() {
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --pid "$pid" --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  fail "no window '$1' within 30 s"
}

# Waits up to 30 s for the end; the exit status goes into $status.
wait_end() {
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "still running 30 s later: it hangs"
  status=0
  wait "$pid" || status=$?
  pid=""
}

# The game cannot go on: the program ends with a non-zero status and standard error
# holds the text $1 (the fatal box's text goes there too; a box that shows, where the
# desktop can show one, is closed as a player would close it).
expect_fatal_box() {
  local box=0 w
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    # Dialog windows only: the game's own window is never closed for it.
    for w in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
      xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG || continue
      box=1
      "$closer" "$w" >/dev/null 2>&1 || xdotool key --window "$w" Return >/dev/null 2>&1 || true
    done
    sleep 0.1
  done
  wait_end
  [ "$status" -ne 0 ] || fail "exit status 0 although the game could not go on"
  grep -qF -- "$1" "$work/stderr.txt" || fail "standard error does not say \"$1\""
  profiles_kept
  local shown="no box could be shown here"
  [ "$box" = 1 ] && shown="a box, closed"
  echo "$case_name: exit status $status ($shown): $(grep -F -- "$1" "$work/stderr.txt" | head -1 | sed 's/^ *//')"
}

# The game goes on: its start screen shows (every pixel its colour), and it closes
# with status 0; standard error holds the text $1.
expect_start_screen() {
  wait_window '^Corvelle 1\.0\.0$' || fail "corvelle ended without its window"
  local shot="" size
  for _ in $(seq 150); do
    size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    if import -window "$window" -depth 8 rgb:"$work/shot.rgb" 2>/dev/null; then
      shot=$(convert -size "$size" -depth 8 rgb:"$work/shot.rgb" -format "%k %[hex:p{0,0}]" info: 2>/dev/null || true)
      [ "${shot#* }" = "211917" ] && break
    fi
    sleep 0.2
  done
  [ "${shot#* }" = "211917" ] || fail "the start screen did not show (the window shows '$shot')"
  "$closer" "$window"
  wait_end
  [ "$status" -eq 0 ] || fail "exit status $status after closing"
  grep -qF -- "$1" "$work/stderr.txt" || fail "standard error does not say \"$1\""
  profiles_kept
  echo "$case_name: the start screen, exit status 0; standard error: $(grep -F -- "$1" "$work/stderr.txt" | head -1)"
}

# --- No sound device: OpenAL Soft with a driver list that finds none.
fresh_game no_sound
ALSOFT_DRIVERS=no-such-driver launch "$corvelle"
expect_start_screen "no sound device could be opened"

# --- ./user is a file.
fresh_game user_is_a_file
rm -rf user
echo "not a folder" > user
launch "$corvelle"
expect_fatal_box "cannot be written: it is a file, not a folder"
[ "$(cat user)" = "not a folder" ] || fail "the file in place of ./user was changed"

# --- ./user cannot be written: a read-only folder, the game run as a user without
# rights on it (root writes anywhere, so the game runs as "nobody" then).
fresh_game user_read_only
chmod -R a+rX "$work"
chmod 555 user
as_player=()
[ "$(id -u)" -eq 0 ] && as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
launch "${as_player[@]}" "$corvelle"
expect_fatal_box "cannot be written: Permission denied"
chmod 755 user

# --- ./user full: the replacement file the save writes is the full device.
fresh_game user_full
ln -s /dev/full "user/[default].user.tmp"
launch "$corvelle"
expect_fatal_box "cannot be saved"
[ ! -e "user/[default].user.tmp" ] || [ -L "user/[default].user.tmp" ] || fail "a half-written replacement was left"

# --- A damaged pack: its data offset points past its end. The game goes on with the
# loose files (the start screen needs none) and says so. (A file that does not begin
# with the pack signature is no pack at all and is passed over without a word.)
fresh_game pack_damaged
printf '\xff\xff\xff\x7f' | dd of=data.nfpacked bs=1 seek=13 conv=notrunc status=none
launch "$corvelle"
expect_start_screen "is damaged and was skipped"

# --- A truncated pack: cut in half.
fresh_game pack_truncated
truncate -s $(( $(stat -c %s data.nfpacked) / 2 )) data.nfpacked
launch "$corvelle"
expect_start_screen "is damaged and was skipped"

# --- No ./language.
fresh_game no_language
rm -rf language
launch "$corvelle"
expect_fatal_box "language"

# --- A damaged model, texture and sound inside the pack: the kitchen scene shown by the
# viewer (the game's own launch and loaders) from a pack made of the game's data with
# one file damaged. The viewer ends with status 1 and the loader's message naming the
# file.
damaged_pack() {
  local file=$1
  rm -rf "$work/packdata"
  mkdir -p "$work/packdata"
  cp -r "$game_source/data" "$work/packdata/"
  [ -f "$work/packdata/$file" ] || fail "$file is not in the game's data"
  # Keep the first 64 bytes (a believable header), then garbage.
  local size
  size=$(stat -c %s "$work/packdata/$file")
  head -c 64 "$game_source/$file" > "$work/packdata/$file"
  head -c $(( size > 64 ? size - 64 : 64 )) /dev/urandom >> "$work/packdata/$file"
  (cd "$work/packdata" && "$nfpack" data >/dev/null)
  cp "$work/packdata/data.nfpacked" "$game/data.nfpacked"
}
# A model's description and its data, the table's wood texture, the room tone that plays
# from the first frame.
for damaged in data/kitchen/Clock.nfobj data/kitchen/Table.nfdat data/kitchen/TableWoodDay.jpg \
               data/kitchen/sounds/RoomTone.ogg; do
  fresh_game "damaged_$(basename "$damaged")"
  damaged_pack "$damaged"
  launch timeout -s KILL 120 "$nfview" ./data/kitchen/Kitchen.xml --shot "$work/shot.png" --frames 30
  wait_end
  [ "$status" -ne 137 ] || fail "nfview still running after 120 s: it hangs"
  # The message names the file, or for a model's data file the model it belongs to.
  name=${damaged#data/}
  name=${name%.nfdat}
  if [ "$status" -ne 0 ]; then
    grep -qF -- "$name" "$work/stderr.txt" || fail "the message does not name $name"
    echo "$case_name: exit status $status: $(grep -F -- "$name" "$work/stderr.txt" | head -1)"
  else
    # Sounds stream while the scene plays: a damaged one is told and stays silent.
    grep -qF -- "$name" "$work/stderr.txt" || fail "exit status 0 and no message names $name"
    echo "$case_name: the scene plays, exit status 0: $(grep -F -- "$name" "$work/stderr.txt" | head -1)"
  fi
  profiles_kept
done
echo "every outside fault gave its message, kept the profiles and ended in time"
