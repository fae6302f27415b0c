#!/usr/bin/env bash
# Saves that survive a kill. In a fresh game folder, under an X server of its own, kills
# with SIGKILL, each at a random moment:
#   - the game during its start (it saves the default profile and the common file there),
#   - the game during its shutdown (after a close request),
#   - a settings menu's saves (profile_churn: profiles and the common file saved over and
#     over with every value changed).
# After every kill each profile and the common file in ./user must be byte for byte the
# previous whole file or the new whole file (never torn, never put aside as damaged,
# never lost); and after every kill the next start of the game must reach the start
# screen's first frame (the window showing its colour) and close with status 0.
# Before each kill during the start the test writes "previous" files that differ from
# what the game will write (other window sizes, device name and start-up values), so
# either outcome can be told apart.
#
#     kill_saves.sh [KILLS [CORVELLE CLOSE_WINDOW PROFILE_CHURN]]
#
# KILLS defaults to 100; the programs default to the "default" build. KILL_SAVES_SEED
# repeats a run's random moments. Prints the kills per phase and the files checked.
set -euo pipefail

# An X server of its own: the game's windows must neither take the focus from other
# end-to-end tests on a shared display nor be covered by their windows.
if [ -z "${KILL_SAVES_OWN_DISPLAY:-}" ]; then
  export KILL_SAVES_OWN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

source_root=$(cd "$(dirname "$0")/../../.." && pwd)
kills=${1:-100}
corvelle=$(realpath "${2:-$source_root/build/default/game/corvelle}")
closer=$(realpath "${3:-$source_root/build/default/tests/e2e/close_window}")
churn=$(realpath "${4:-$source_root/build/default/tests/e2e/durability/profile_churn}")
seed=${KILL_SAVES_SEED:-$(( $(date +%s) % 32768 ))}
RANDOM=$seed
echo "kill_saves: $kills kills, seed $seed"

work=$(mktemp -d)
game=$work/game
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$game"
# A fresh game folder: the language files and data beside the program, no ./user yet.
game_source=$(dirname "$corvelle")
cp -r "$game_source/language" "$game/"
[ -e "$game_source/data" ] && ln -s "$game_source/data" "$game/data"
[ -e "$game_source/data.nfpacked" ] && ln -s "$game_source/data.nfpacked" "$game/data.nfpacked"
cd "$game"

# What the last started program was doing: its exit status once it has ended, or the
# state of each of its threads while it runs (a start that hangs shows where).
diagnose() {
  [ -n "$pid" ] || return 0
  if kill -0 "$pid" 2>/dev/null; then
    echo "--- process $pid still runs; its threads (name, state, kernel wait):" >&2
    for task in /proc/"$pid"/task/*; do
      printf '  %s %s %s\n' "$(cat "$task/comm" 2>/dev/null)" \
        "$(awk '/^State:/ {print $2}' "$task/status" 2>/dev/null)" "$(cat "$task/wchan" 2>/dev/null)" >&2
    done
    kill -9 "$pid" 2>/dev/null || true
  else
    local status=0
    wait "$pid" 2>/dev/null || status=$?
    echo "--- process $pid ended with status $status" >&2
  fi
  pid=""
}

fail() {
  echo "FAIL: $*" >&2
  diagnose
  [ -s "$work/stderr.txt" ] && { echo "--- the last run's standard error:" >&2; cat "$work/stderr.txt" >&2; }
  echo "--- display $DISPLAY" >&2
  exit 1
}

now_ms() { date +%s%3N; }
# Sleeps a random whole number of milliseconds below $1.
sleep_random_ms() { sleep "$(awk -v ms=$(( RANDOM * 32768 + RANDOM )) -v top="$1" 'BEGIN { printf "%.3f", (ms % top) / 1000 }')"; }

launch() {
  "$corvelle" 2>"$work/stderr.txt" &
  pid=$!
  launched_at=$(now_ms)
}

find_window() {
  window=""
  for _ in $(seq 600); do
    window=$(xdotool search --pid "$pid" --name '^Corvelle 1\.0\.0$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "corvelle ended before showing its window"
    sleep 0.05
  done
  fail "no window within 30 s"
}

# Waits until the window shows the start screen: every pixel the screen's colour.
wait_first_frame() {
  find_window
  local size shot=""
  for _ in $(seq 300); do
    size=$(xwininfo -id "$window" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    if import -window "$window" -depth 8 rgb:"$work/shot.rgb" 2>/dev/null; then
      # The start screen: the clear colour around the login menu (its top left pixel).
      shot=$(convert -size "$size" -depth 8 rgb:"$work/shot.rgb" -format "%k %[hex:p{0,0}]" info: 2>/dev/null || true)
      [ "${shot#* }" = "211917" ] && return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "corvelle ended before its first frame"
    sleep 0.1
  done
  fail "the start screen did not show within 30 s (the window shows '$shot')"
}

close_and_wait() {
  "$closer" "$window" || fail "could not send WM_DELETE_WINDOW"
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "corvelle still running 15 s after the close request"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after closing"
}

# SIGKILL; true when the process was still running (a kill that counts).
kill_now() {
  local hit=1
  kill -9 "$pid" 2>/dev/null && hit=0
  wait "$pid" 2>/dev/null || true
  pid=""
  return $hit
}

# The start-up values the game writes, changed: window size, presentation interval and
# device name in the default profile (the game takes them from its launch settings),
# the start-up profile's name and flag in the common file.
write_previous_files() {
  python3 - "$1" "$RANDOM" <<'EOF'
import random, re, sys
folder, seed = sys.argv[1], int(sys.argv[2])
pick = random.Random(seed)
def change(path, edits):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    for pattern, value in edits:
        text, count = re.subn(pattern, lambda m: m.group(1) + value, text, count=1, flags=re.S)
        if count != 1:
            sys.exit(f"{path}: no match for {pattern}")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)
change(folder + "/[default].user", [
    (r'(<Graphical\b.*?<ScreenSizeWindow\b[^>]*?\bValue0=")\d+', str(pick.randint(1, 99999))),
    (r'(<Graphical\b.*?<ScreenSizeWindow\b[^>]*?\bValue1=")\d+', str(pick.randint(1, 99999))),
    (r'(<Graphical\b.*?<PresentationInterval\b[^>]*?\bValue=")\d+', str(pick.randint(2, 4))),
    (r'(<Graphical\b.*?<DeviceName\b[^>]*?\bValue=")[^"]*', "Old adapter " + "x" * pick.randint(0, 300)),
])
change(folder + "/.common", [
    (r'(<default\b[^>]*?\bValue=")[^"]*', "Someone " + "y" * pick.randint(0, 300)),
    (r'(<loaddefault\b[^>]*?\bValue=")\d+', "1"),
])
EOF
}

checked=0
# Every file in ./user is its copy in $1 (the previous file) or its copy in $2 (the new
# file); none is lost and none was put aside.
check_files() {
  local previous=$1 new=$2 file name
  for file in user/* user/.common; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    case "$name" in
      *.tmp) continue ;;
      *.damaged*) fail "$name: a file was found damaged and put aside" ;;
    esac
    checked=$((checked + 1))
    if cmp -s "$file" "$previous/$name"; then continue; fi
    if [ -e "$new/$name" ] && cmp -s "$file" "$new/$name"; then continue; fi
    fail "user/$name is neither the previous whole file nor the new one ($(stat -c %s "$file") bytes)"
  done
  for file in "$previous"/* "$previous"/.common; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    [[ "$name" == *.tmp ]] && continue
    [ -e "user/$name" ] || fail "user/$name was there before and is lost"
  done
}

snapshot() { rm -rf "$1"; mkdir -p "$1"; cp -a user/. "$1/"; }

# Calibration: a first start in the empty folder writes the new files the later starts
# must write again; its times bound the random moments.
launch
wait_first_frame
start_ms=$(( $(now_ms) - launched_at ))
snapshot "$work/new"
[ -f "$work/new/[default].user" ] && [ -f "$work/new/.common" ] || fail "the first start wrote no default profile and common file"
closing_at=$(now_ms)
close_and_wait
stop_ms=$(( $(now_ms) - closing_at ))
echo "first frame after $start_ms ms, shutdown in $stop_ms ms"

# The game replaces changed previous files by the same new ones.
write_previous_files user
snapshot "$work/previous"
cmp -s "$work/previous/.common" "$work/new/.common" && fail "the previous common file equals the new one"
launch
wait_first_frame
close_and_wait
check_files "$work/previous" "$work/new"
cmp -s "user/[default].user" "$work/new/[default].user" || fail "a clean start did not write the expected default profile"
cmp -s "user/.common" "$work/new/.common" || fail "a clean start did not write the expected common file"

start_kills=0
stop_kills=0
churn_kills=0
version=1
done_kills=0
mid_save=0
while [ "$done_kills" -lt "$kills" ]; do
  touch "$work/phase_start"
  case $(( RANDOM % 3 )) in
    0) # During the start: from launch to a little after the first frame. The files a
      # start writes are the ones the last start wrote (the common file keeps what the
      # settings saves put into it), whatever the changed previous files say.
      snapshot "$work/expected"
      write_previous_files user
      snapshot "$work/previous"
      launch
      sleep_random_ms $(( start_ms * 6 / 5 + 1 ))
      if kill_now; then start_kills=$((start_kills + 1)); done_kills=$((done_kills + 1)); fi
      check_files "$work/previous" "$work/expected"
      ;;
    1) # During the shutdown: from the close request to a little after the end.
      snapshot "$work/previous"
      launch
      wait_first_frame
      "$closer" "$window" || fail "could not send WM_DELETE_WINDOW"
      sleep_random_ms $(( stop_ms * 6 / 5 + 1 ))
      if kill_now; then stop_kills=$((stop_kills + 1)); done_kills=$((done_kills + 1)); fi
      # The start before the close wrote the same files again; the shutdown writes nothing.
      check_files "$work/previous" "$work/previous"
      ;;
    2) # During a settings menu's saves.
      snapshot "$work/previous"
      "$churn" run "$version" 2>"$work/stderr.txt" &
      pid=$!
      sleep_random_ms 800
      if kill_now; then churn_kills=$((churn_kills + 1)); done_kills=$((done_kills + 1)); fi
      "$churn" check "$version" "$work/previous" || fail "after a kill during the settings saves"
      checked=$((checked + $(find user -maxdepth 1 -type f ! -name '*.tmp' | wc -l)))
      version=$((version + 100000))
      ;;
  esac
  # A replacement file left behind: the kill landed inside a save.
  [ -n "$(find user -name '*.tmp' -newer "$work/phase_start")" ] && mid_save=$((mid_save + 1))
  # The next start reaches the start screen whatever the kill left, and writes the
  # default profile and the common file again.
  launch
  wait_first_frame
  close_and_wait
  cmp -s "user/[default].user" "$work/new/[default].user" || fail "the start after a kill wrote another default profile"
done

echo "killed $done_kills times: $start_kills during the start, $stop_kills during the shutdown," \
  "$churn_kills during settings saves ($mid_save inside a save, leaving its replacement file);" \
  "$checked files checked, each the previous or the new whole file;" \
  "every following start reached the start screen"
