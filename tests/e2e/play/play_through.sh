#!/usr/bin/env bash
# Aurel's evening played through on the real program as a player plays it, with clicks
# and keys sent by xdotool to an X server of its own, the sound written by OpenAL Soft's
# wave back end to a file:
#
#   1. first start: English, the name "Aurel", the technical settings applied as they
#      come; the studio logo skipped by a key; the day kitchen's main menu;
#   2. subtitles on (the play follows the story by them); "Choose a chapter", then
#      "Start" from the chapter list;
#   3. the story: each thought's subtitle is waited for; where a thought waits for a
#      gesture, the keys that lead Aurel there are pressed once the line before it has
#      ended (story_keys.py finds them in the shipped thoughts and movements files);
#      every line's voice is heard in the wave file;
#   short form (--short): the first chapter, up to the first line of the next; then the
#      pause menu leads back to the kitchen and the game quits;
#   full form: 4. the whole evening up to the night kitchen and its menu; "Back to day"
#      leads to the day kitchen; quit; 5. a second start goes straight to the logo; the
#      technical settings change the language to German: the game returns to the start
#      screen and the menus speak German; 6. the player is deleted (its ./user file is
#      gone) and the game quits with status 0.
#
# Every step waits on what it needs to see, never for a fixed time.
#
#     play_through.sh <corvelle> <game folder> <picture_difference> [--short]
#                     [--pictures FOLDER]
set -euo pipefail

corvelle=$(realpath "$1")
game=$(realpath "$2")
difference=$(realpath "$3")
shift 3
short=""
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=yes ;;
    --pictures) mkdir -p "$2" && keep=$(realpath "$2") && shift ;;
    *) echo "unknown option $1" >&2 && exit 2 ;;
  esac
  shift
done
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=play_lib.sh
source "$here/play_lib.sh"

# The keys of the evening, from the shipped story files.
aurel="$game/data/kitchen/aurel"
if [ -f "$aurel/AurelThoughts.xml" ]; then story_dir=$aurel; else story_dir="$here/../../../content/data/kitchen/aurel"; fi
python3 "$here/story_keys.py" "$story_dir/AurelThoughts.xml" "$story_dir/AurelMovements.xml" Start >"$top/story.txt" ||
  fail "the story's keys cannot be found"

# ---------------------------------------------------------------------------------------
# 1. The first start, the logo skipped, the day kitchen.
first_start_as_it_comes
kitchen_places
echo "ok: first start, English, new player Aurel ($(elapsed "$start_time") s)"

dark() { ! above "$(grey "$1" 0 60 $W $((H - 60)))" 4; }
logo_grey() { grey "$1" $((W / 2 - 150)) $((H / 2 - 60)) 300 120; }
rising() { above "$(logo_grey "$1")" 2; }
skip_logo() {
  until_seen "the logo's black" 120 dark
  until_seen "the logo rising" 120 rising
  key space
  until_seen "the day kitchen" 120 lit
  settle_kitchen_menu "the main menu" menu_shown
}
skip_logo
echo "ok: the logo skipped, the day kitchen's menu ($(elapsed "$start_time") s)"

# 2. Subtitles on; the chapter list; "Start".
open_settings
click_and_see $((tx0 + 246)) $((ty0 + 361)) "the subtitles ticked" $((tx0 + 236)) $((ty0 + 351)) $((tx0 + 256)) $((ty0 + 371))
click $((tx0 + 549)) $((ty0 + 523))
for _ in $(seq 100); do grep -q '<SubtitleMode Type="Int" Value="1"' user/Aurel.user && break; sleep 0.1; done
grep -q '<SubtitleMode Type="Int" Value="1"' user/Aurel.user || fail "the profile does not keep the subtitles on"
until_seen "the settings closed" 60 kitchen_menu
settle_kitchen_menu "the kitchen's menu again"
cp "$top/now.png" "$top/kitchen-menu.png"
click $((menu_x0 + 160)) $((menu_y0 + 329))
chapters_shown() { other_words "$top/kitchen-menu.png" "$1" && menu_shown "$1"; }
until_seen "the chapter list" 60 chapters_shown
settle_kitchen_menu "the chapter list" chapters_shown
keep_shot 21 chapters
for _ in $(seq 100); do grep -q '<ShowChapters Type="Int" Value="1"' user/Aurel.user && break; sleep 0.1; done
grep -q '<ShowChapters Type="Int" Value="1"' user/Aurel.user || fail "the profile does not keep the chapter list"
# The voice is followed from before the chapter starts: its first line comes three
# seconds (of the game's time) into the evening, and a busy machine is slow to start.
python3 "$here/voice_watch.py" "$top/sound.wav" "$top/voice.txt" &
watcher=$!
trap 'kill $watcher 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 300); do [ -f "$top/voice.txt" ] && break; sleep 0.1; done
click $((menu_x0 + 113)) $((menu_y0 + 156))
until_seen "the kitchen giving way" 60 not_kitchen
echo "ok: chapter \"Start\" chosen ($(elapsed "$start_time") s)"

# 3. The story, followed by its subtitles: each line's subtitle shows at the foot of the
#    picture in the subtitles' cream (f4ead8), and a new line is a subtitle whose words
#    (its cream pixels) differ from the last line's. Its voice is heard in the wave file:
#    voice_watch.py counts the lines begun and tells how long it has been quiet. A
#    thought that waits for a gesture is waiting once the line before it is over
#    (quiet); then Aurel is led there by his keys, again if no line comes (on a busy
#    machine the game's time runs behind the sound's, so a gesture may come before the
#    thought that waits for it).
text_x0=$(((W - 800) / 2)) text_y0=$((H - 40))
subtitle_mask() { # picture mask -> the share of cream pixels
  convert "$1" -crop "800x36+$text_x0+$text_y0" +repage -fill black -fuzz 3% +opaque "#f4ead8" \
    -fill white -opaque "#f4ead8" -write "$2" -format '%[fx:mean]' info:
}
convert -size 800x36 xc:black "$top/last-subtitle.png"
last_share=0
# Most of the last line's cream is gone and most of this one's is new: a subtitle fading
# in or out has only gained or only lost (and two crossing show no cream at all).
# (Each judgement goes to shots/subtitles.log, and each line's subtitle to
# shots/line-N.png, kept with the pictures of a failure.)
new_subtitle() { # picture
  local share gone fresh
  share=$(subtitle_mask "$1" "$top/subtitle.png")
  above "$share" 0.004 || return 1
  gone=$(convert "$top/last-subtitle.png" "$top/subtitle.png" -fx 'u.r > 0.5 && v.r < 0.5' -format '%[fx:mean]' info:)
  fresh=$(convert "$top/last-subtitle.png" "$top/subtitle.png" -fx 'u.r < 0.5 && v.r > 0.5' -format '%[fx:mean]' info:)
  echo "$(elapsed "$start_time") share $share gone $gone fresh $fresh" >>"$top/shots/subtitles.log"
  above "$gone" "$(awk -v s="$last_share" 'BEGIN { print 0.3 * s - 1e-9 }')" &&
    above "$fresh" "$(awk -v s="$share" 'BEGIN { print 0.3 * s }')"
}
# The new line's subtitle once it has faded in (its cream stops growing; the next line
# comes seconds later) becomes the last line's.
keep_subtitle() {
  local share last=0
  for _ in 1 2 3; do
    share=$(subtitle_mask "$top/now.png" "$top/subtitle.png")
    above "$share" 0.004 && ! above "$share" "$(awk -v l="$last" 'BEGIN { print l * 1.02 }')" && break
    last=$share
    sleep 0.2
    shot "$top/now.png"
  done
  cp "$top/subtitle.png" "$top/last-subtitle.png"
  last_share=$share
  cp "$top/subtitle.png" "$top/shots/line-$lines.png"
  cp "$top/now.png" "$top/shots/seen-$lines.png"
  echo "$(elapsed "$start_time") line $lines kept" >>"$top/shots/subtitles.log"
}
# Waits for a new line's subtitle; fails after the seconds given.
until_line() { # seconds
  local deadline
  deadline=$(awk -v s="$1" -v n="$(now)" 'BEGIN { printf "%.2f", n + s }')
  while above "$deadline" "$(now)"; do
    shot "$top/now.png"
    new_subtitle "$top/now.png" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended waiting for a line"
    sleep 0.15
  done
  return 1
}
quiet() { awk '{ print $2 }' "$top/voice.txt" 2>/dev/null || echo 0; }
# Waits until the voice has been quiet for the seconds given; fails after the timeout.
until_quiet() { # what seconds-quiet timeout
  local deadline
  deadline=$(awk -v s="$3" -v n="$(now)" 'BEGIN { printf "%.2f", n + s }')
  while above "$deadline" "$(now)"; do
    ! above "$2" "$(quiet)" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended waiting for $1"
    sleep 0.2
  done
  fail "$1 not within $3 s"
}
# The lines' voices: voice_watch.py has heard a line begin between one line's subtitle
# and the one after the next (the wave file is written a few seconds behind, and on a
# busy machine a subtitle may show before its voice is in the file or after it), so the
# check never holds the watch for subtitles up.
voice_lines() { awk '{ print $1 }' "$top/voice.txt" 2>/dev/null || echo 0; }
heard_before=-1 heard_last=-1
check_heard() { # what
  local count
  count=$(voice_lines)
  [ "$heard_before" -lt 0 ] || above "$count" "$heard_before" || fail "$1 is not heard"
  heard_before=$heard_last heard_last=$count
}
press_steps() { # steps...
  local step
  for step in "$@"; do
    case "$step" in
      +*) sleep "${step#+}" ;;
      *) key "$step"; sleep 1.5 ;;
    esac
  done
}
lines=0
while read -r index chapter pause wait steps; do
  if [ "$wait" != - ]; then
    # The thought waits once the line before it is over (a gesture pressed while a
    # line is still to come may be one that can be made only once).
    [ "$lines" = 0 ] || until_quiet "the end of the line before thought $index" 3.5 120
    found=""
    for attempt in 1 2 3 4; do
      # The whole way, then its last key, in turn.
      if [ $((attempt % 2)) = 1 ]; then
        # shellcheck disable=SC2086
        press_steps $steps
      else
        # shellcheck disable=SC2086
        set -- $steps
        press_steps "${!#}"
      fi
      if until_line 25; then found=yes; break; fi
      echo "   thought $index still waits for $wait (attempt $attempt)"
    done
    [ -n "$found" ] || fail "thought $index did not follow $wait"
  else
    until_line $((180 + ${pause%.*})) || fail "no line of thought $index"
  fi
  keep_subtitle
  check_heard "the line before thought $index or the one before it"
  lines=$((lines + 1))
  after=""; [ "$wait" != - ] && after=", after $wait"
  echo "ok: thought $index ($chapter$after): seen and heard at $(elapsed "$start_time") s"
  [ "$index" = 5 ] && keep_shot 22 start-chapter
  if [ -n "$short" ] && [ "$chapter" != Start ]; then break; fi
done <"$top/story.txt"
for _ in $(seq 50); do above "$(voice_lines)" "$heard_before" && break; sleep 0.2; done
check_heard "the last line or the one before it"
echo "ok: $lines lines, each seen and heard"

leave() { # the settings bar's popup: "Quit"
  cp "$top/now.png" "$top/before-popup.png"
  popup_x0=$((W - 272))
  click $((W - 572 + 486)) 34
  popup() { above "$(differ "$top/before-popup.png" "$1" $popup_x0 64 $((popup_x0 + 260)) 200)" 10; }
  until_seen "the popup" 60 popup
  tolerance=2 settle "the popup" $popup_x0 64 $((popup_x0 + 260)) 200 popup
  click $((popup_x0 + 130)) 168
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the game still runs 60 s after Quit"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" = 0 ] || fail "the game ended with status $status after Quit"
}

if [ -n "$short" ]; then
  key Escape
  px0=$(((W - 300) / 2)) py0=$(((H - 178) / 2))
  cp "$top/now.png" "$top/unpaused.png"
  paused() { above "$(differ "$top/unpaused.png" "$1" $px0 $py0 $((px0 + 300)) $((py0 + 178)))" 20; }
  until_seen "the pause menu" 30 paused
  settle "the pause menu" $px0 $py0 $((px0 + 300)) $((py0 + 178))
  click $((px0 + 150)) $((py0 + 135))
  until_seen "the day kitchen again" 120 kitchen_menu
  settle_kitchen_menu "the main menu again"
  leave
  [ -n "$keep" ] && cp "$top"/shots/play-*.png "$keep"/
  echo "play through (short): OK, $lines lines ($(elapsed "$start_time") s)"
  exit 0
fi

# 4. The night kitchen: dark, the night menu at the left.
night_y0=$(((H - 226) / 2))
night_menu() { ! lit "$1" && above "$(grey "$1" $((menu_x0 + 20)) $((night_y0 + 20)) 280 100)" 8; }
until_seen "the night kitchen" 180 night_menu
tolerance=2 settle "the night menu" $menu_x0 $night_y0 $((menu_x0 + 320)) $((night_y0 + 226)) night_menu
keep_shot 23 night-kitchen
echo "ok: the night kitchen ($(elapsed "$start_time") s)"
click $((menu_x0 + 160)) $((night_y0 + 164))
until_seen "the day kitchen after the night" 120 lit
settle_kitchen_menu "the day menu"
keep_shot 24 back-to-day
echo "ok: back to day ($(elapsed "$start_time") s)"
leave
echo "ok: quit ($(elapsed "$start_time") s)"

# 5. The second start: the list of players, straight to the logo; then German.
start_game
wait_size 400x500 "the login window"
settle "the list of players" 0 0 400 500 varied
click 200 156
wait_size ${W}x$H "the player's window size"
skip_logo
cp "$top/now.png" "$top/english-menu.png"
echo "ok: a second start went straight to the logo ($(elapsed "$start_time") s)"
open_settings
keep_shot 25 settings-before-german
mx0=$(((W - 400) / 2)) my0=$(((H - 180) / 2))
click_and_see $((tx0 + 349)) $((ty0 + 473)) "the question before the language changes" $mx0 $my0 $((mx0 + 400)) $((my0 + 180))
keep_shot 26 change-language
click $((mx0 + 205)) $((my0 + 149))
wait_size 400x500 "the start screen"
settle "the language list" 0 0 400 500 varied
keep_shot 27 languages-again
click 200 214
for _ in $(seq 100); do grep -q '<Language Type="WString" Value="German"' user/Aurel.user && break; sleep 0.1; done
grep -q '<Language Type="WString" Value="German"' user/Aurel.user || fail "the profile does not keep German: $(grep Language user/Aurel.user)"
echo "ok: German chosen ($(elapsed "$start_time") s)"
# On in German: the list of players (if it shows), the logo, the day kitchen's menu.
shot "$top/now.png"
if [ "$(size)" = 400x500 ]; then
  settle "the German start screen" 0 0 400 500 varied
  keep_shot 28 german-players
  click 200 156
fi
wait_size ${W}x$H "the player's window size"
skip_logo
keep_shot 29 german-menu
# The German menu differs from the English one of this start in its words.
other_words "$top/english-menu.png" "$top/now.png" || fail "the day menu reads as before the language changed"
echo "ok: the day kitchen's menu in German ($(elapsed "$start_time") s)"

# 6. The player deleted from the technical settings; then the game ends.
open_settings
click_and_see $((tx0 + 552)) $((ty0 + 473)) "the question before the player goes" $mx0 $my0 $((mx0 + 400)) $((my0 + 180))
keep_shot 30 delete-player
click $((mx0 + 205)) $((my0 + 149))
for _ in $(seq 100); do [ -e user/Aurel.user ] || break; sleep 0.1; done
[ -e user/Aurel.user ] && fail "the player's ./user/Aurel.user is still there"
echo "ok: the player deleted ($(elapsed "$start_time") s)"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the game ended when the player was deleted"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "the game ended with status $status"
[ -n "$keep" ] && cp "$top"/shots/play-*.png "$keep"/
echo "play through: OK, $lines lines ($(elapsed "$start_time") s since the last start)"
