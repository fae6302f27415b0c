#!/usr/bin/env bash
# The menus end to end, with real clicks and typing sent by xdotool:
#   1. the game's first start shows the language list; English, a typed name and
#      "Create" write the new profile to ./user (and in German the new-user texts are
#      German);
#   2. the technical settings (opened from the settings bar of the menus program) change
#      the window size, and the window takes it;
#   3. a two-button question answers "No" to a click on "No".
# Along the way it takes pictures of the login and technical settings menus, in English
# and German, each once the window's picture has stopped changing. With --pictures
# FOLDER they are kept there (tools/make-menu-pictures redraws docs/pictures this way);
# with --golden FOLDER they are compared with the checked-in pictures of FOLDER (mean
# difference of the colour channels at most 4 of 255: the build date and the graphics
# adapter's name differ between machines).
#
#     menus_e2e.sh <corvelle> <menus_program> <game folder> <picture_difference>
#                  [--pictures FOLDER | --golden FOLDER]
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

corvelle=$(realpath "$1")
program=$(realpath "$2")
game=$(realpath "$3")
difference=$(realpath "$4")
source "$(dirname "$(realpath "$0")")/../settle.sh"
top=$(mktemp -d)
pictures="$top/shots"
golden=""
mkdir -p "$pictures"
if [ "${5:-}" = "--pictures" ]; then
  mkdir -p "$6"
  pictures=$(realpath "$6")
elif [ "${5:-}" = "--golden" ]; then
  golden=$(realpath "$6")
fi
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$top"' EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$top/current/stderr.txt" ] && grep -v '^ALSA\|^AL lib' "$top/current/stderr.txt" >&2 || true
  exit 1
}

# A fresh game folder: the build's language files and data, no profiles.
fresh_folder() {
  rm -rf "$top/current"
  mkdir -p "$top/current"
  cd "$top/current"
  cp -r "$game/language" .
  ln -s "$game/data" data
  ln -s "$game/data.nfpacked" data.nfpacked
}

wait_window() {
  local title=$1 window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name "$title" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window titled $title"
  echo "$window"
}

click() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.4
}

# shot NAME [SETTLE OPTIONS]: the window's settled picture as NAME.png.
shot() {
  local name=$1
  shift
  settle "$@" "$difference" "$window" "$pictures/$name.png" || fail "the picture $name does not settle"
}

stop() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" = 0 ] || fail "the program ended with status $status"
}

# The menus program's log: "part NAME X Y W H", "choice NAME X Y W H", "client W H".
log_line() { grep -m1 "^$1 $2${2:+ }" "$top/current/log.txt" 2>/dev/null || true; }
wait_part() {
  for _ in $(seq 100); do
    [ -n "$(log_line "$1" "$2")" ] && return 0
    sleep 0.1
  done
  fail "no $1 $2 on screen"
}
click_part() {
  wait_part "$1" "$2"
  read -r _ _ x y w h <<<"$(log_line "$1" "$2")"
  click $((x + w / 2)) $((y + h / 2))
}

# 1. The game's login menu on a first start (window 400 × 500; the panel is centred).
for language in English German; do
  fresh_folder
  "$corvelle" 2>stderr.txt &
  pid=$!
  window=$(wait_window '^Corvelle 1\.0\.0$')
  # The language list is up once the picture stands still.
  settle "$difference" "$window" "$top/languages.png" || fail "the language list does not settle"
  [ "$language" = English ] && cp "$top/languages.png" "$pictures/login-languages.png"
  # The first language row, then the second.
  if [ "$language" = English ]; then click 200 164; else click 200 214; fi
  shot "login-new-user-$([ "$language" = English ] && echo en || echo de)" --from "$top/languages.png"
  click 200 182
  xdotool type --delay 60 "Aurel"
  sleep 0.5
  click 308 433
  for _ in $(seq 100); do [ -f user/Aurel.user ] && break; sleep 0.1; done
  [ -f user/Aurel.user ] || fail "Create wrote no ./user/Aurel.user ($language)"
  grep -q 'Name="Aurel"' user/Aurel.user || fail "the profile's name is not Aurel"
  grep -q "Value=\"$language\"" user/Aurel.user || fail "the profile's language is not $language"
  stop
done
echo "ok: the login menu created ./user/Aurel.user"

# 2. The technical settings change the window size.
for language in German English; do
  fresh_folder
  "$program" settings "$language" "$top/current/log.txt" 2>stderr.txt &
  pid=$!
  window=$(wait_window '^Menus$')
  click_part part ChangeSettings
  wait_part part TechnicalWindow
  shot "technical-settings-$([ "$language" = English ] && echo en || echo de)"
  [ "$language" = English ] || { stop; continue; }
  click_part part SelectWindowResolution
  wait_part choice ""
  # The first size offered that differs from the window's.
  read -r _ width height <<<"$(grep -m1 '^client ' log.txt)"
  chosen=""
  while read -r _ name x y w h; do
    size=$(echo "$name" | sed -n 's/^\([0-9]*\)_×_\([0-9]*\).*/\1 \2/p')
    if [ -n "$size" ] && [ "$size" != "$width $height" ]; then
      chosen=$size
      click $((x + w / 2)) $((y + h / 2))
      break
    fi
  done < <(grep '^choice ' log.txt)
  [ -n "$chosen" ] || fail "no other window size offered"
  click_part part CommitAllChanges
  reached=""
  for _ in $(seq 100); do
    geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w " " h}')
    [ "$geometry" = "$chosen" ] && grep -q "^client $chosen$" log.txt && { reached=yes; break; }
    sleep 0.1
  done
  [ -n "$reached" ] || fail "the window is $geometry, the desktop $(grep '^client' log.txt), not $chosen"
  grep -q "<ScreenSizeWindow Type=\"IntArray\" Value0=\"${chosen% *}\" Value1=\"${chosen#* }\"/>" "user/[default].user" ||
    fail "the profile does not keep the window size $chosen"
  stop
done
echo "ok: the technical settings changed the window to $chosen"

# 3. A two-button question answered with a click on "No".
fresh_folder
"$program" question English "$top/current/log.txt" 2>stderr.txt &
pid=$!
window=$(wait_window '^Menus$')
wait_part part MessageBox
grep -q '^answer 0$' log.txt || fail "answered before a click"
click_part part No
for _ in $(seq 50); do grep -q '^answer 2$' log.txt && break; sleep 0.1; done
grep -q '^answer 2$' log.txt || fail "the click on No did not answer No: $(grep '^answer' log.txt)"
grep -q '^part MessageBox ' log.txt && sleep 0.5
grep -q '^part MessageBox ' log.txt && fail "the box stayed after its answer"
stop
echo "ok: the question answered No"

# 4. The pictures against the checked-in ones.
if [ -n "$golden" ]; then
  for name in login-languages login-new-user-en login-new-user-de technical-settings-en technical-settings-de; do
    [ -f "$golden/$name.png" ] || fail "no checked-in picture $name.png"
    read -r width height < <(identify -format '%w %h\n' "$golden/$name.png")
    mean=$("$difference" "$pictures/$name.png" "$golden/$name.png" 0 0 "$width" "$height") ||
      fail "$name.png cannot be compared"
    awk -v m="$mean" 'BEGIN { exit !(m <= 4) }' || fail "$name.png differs from the checked-in picture by $mean"
    echo "ok: $name.png within $mean of the checked-in picture"
  done
fi
