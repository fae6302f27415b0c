#!/usr/bin/env bash
# Starts the real game, checks its window (title from the launch settings, 400 × 500
# client area), asks it to close and expects a clean end with exit status 0. Runs once
# closing the window as a window manager does, once with SIGTERM and once with SIGHUP (a
# closed terminal; the program treats both as a close request).
#
#     corvelle_window.sh <corvelle> <close_window>
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

corvelle=$(realpath "$1")
closer=$(realpath "$2")
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"
# The game runs from its folder: the language files the build made beside the program.
cp -r "$(dirname "$corvelle")/language" "$workdir/"

fail() {
  echo "FAIL: $*" >&2
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null || true
  exit 1
}

run_and_close() {
  local how=$1
  "$corvelle" 2>"$workdir/stderr.txt" &
  pid=$!

  local window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name '^Corvelle 1\.0\.0$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "corvelle ended before showing its window: $(cat "$workdir/stderr.txt")"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window titled 'Corvelle 1.0.0' within 30 s"

  local title
  title=$(xprop -id "$window" _NET_WM_NAME)
  [ "$title" = '_NET_WM_NAME(UTF8_STRING) = "Corvelle 1.0.0"' ] || fail "window title: $title"
  local geometry
  geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$geometry" = "400x500" ] || fail "client size $geometry, expected 400x500"
  xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the window is not shown"

  case "$how" in
    window) "$closer" "$window" || fail "could not send WM_DELETE_WINDOW" ;;
    sigterm) kill -TERM "$pid" ;;
    sighup) kill -HUP "$pid" ;;
  esac

  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "corvelle still running 30 s after the close request ($how)"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after closing ($how): $(cat "$workdir/stderr.txt")"
  echo "closed by $how: exit status 0"
}

run_and_close window
# The start saved the default profile with the game's own flags beside the engine's.
profile=$(find "$workdir/user" -name '*.user' | head -1)
[ -n "$profile" ] || fail "no profile written under ./user"
grep -q '<Corvelle' "$profile" || fail "the profile has no Corvelle flags: $(cat "$profile")"
grep -q '<FirstStart Type="Int" Value="1"' "$profile" || fail "FirstStart is not stored as 1"
run_and_close sigterm
run_and_close sighup
