#!/usr/bin/env bash
# The game from its first start to its end, played on the real program with clicks and
# keys sent by xdotool to an X server of its own (1024 × 768), the sound written by
# OpenAL Soft's wave back end to a file:
#
#   1. first start: the login menu shows the languages; English, a typed name and
#      "Create" make the new player;
#   2. the technical settings of a first start: another window size, "Apply";
#   3. the studio logo, skipped by a key while it still fades in;
#   4. the day kitchen with its main menu; "Settings": subtitles on, "Apply";
#   5. "Begin": the first thought's subtitle shows at the bottom of the picture and its
#      voice is heard (the voice line at least half as loud again as the kitchen's own sound, rain and all);
#   6. Escape pauses; the pause menu's main-menu button leads back to the kitchen's menu;
#   7. the settings bar's popup quits, with exit status 0; the profile on disk holds
#      the name, the window size and the subtitles;
#   8. a later start lists the player and leads straight to the logo.
#
# Every step waits for what it needs to see (a window, a window size, a picture that
# settles or changes, a file), never for a fixed time. The pictures of the steps are
# compared with the checked-in ones where the world does not move (the menus over the
# start colour); with --pictures FOLDER every step's picture is kept there instead
# (tools/make-play-pictures).
#
#     play_e2e.sh <corvelle> <game folder> <picture_difference>
#                 [--golden FOLDER | --pictures FOLDER]
set -euo pipefail

corvelle=$(realpath "$1")
game=$(realpath "$2")
difference=$(realpath "$3")
golden=""
keep=""
if [ "${4:-}" = "--golden" ]; then
  golden=$(realpath "$5")
elif [ "${4:-}" = "--pictures" ]; then
  mkdir -p "$5"
  keep=$(realpath "$5")
fi

here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# shellcheck source=play_lib.sh
source "$here/play_lib.sh"

# ---------------------------------------------------------------------------------------
# 1. The first start: the language list.
create_aurel
echo "ok: first start, English, new player Aurel ($(elapsed "$start_time") s)"

# 2. The technical settings of a first start, in a window of the screen's size less 100.
wait_size 924x668 "the technical settings' window"
W=924 H=668
settle "the technical settings" 0 0 $W $H varied
# The window sizes: the list opens below the field; the second entry is 974 × 718.
click_and_see 565 300 "the window sizes" 378 288 754 350
click_and_see 480 337 "the chosen window size" 378 288 754 350
keep_shot 03 technical-settings
click 690 489
wait_size 974x718 "the chosen window size"
W=974 H=718

# 3. The studio logo: black, the logo rising in its middle. A key while it still fades in
#    skips it: the kitchen follows well before the logo's own end (6 s and 1 s of fade).
dark() { ! above "$(grey "$1" 0 60 $W $((H - 60)))" 4; }
until_seen "the logo's black" 120 dark
logo_time=$(now)
logo_grey() { grey "$1" $((W / 2 - 150)) $((H / 2 - 60)) 300 120; }
rising() { above "$(logo_grey "$1")" 2; }
until_seen "the logo rising" 120 rising
key space
key_time=$(now)
# After the key the logo sinks back before it has risen halfway (its full grey here is
# about 18) and the picture goes dark, then the kitchen rises.
peak=0
gone=""
for _ in $(seq 200); do
  shot "$top/now.png"
  # (The kitchen already lit: the black between passed between two pictures.)
  if lit "$top/now.png"; then gone=yes; break; fi
  level=$(logo_grey "$top/now.png")
  above "$level" "$peak" && peak=$level
  if ! above "$level" 1; then gone=yes; break; fi
  kill -0 "$pid" 2>/dev/null || fail "the game ended during the logo"
done
[ -n "$gone" ] || fail "the logo did not end after the key"
above "$peak" 10 && fail "the logo rose to $peak after the key: the key did not skip it"
echo "ok: a key in the logo's fade-in skipped it (its grey peaked at $peak)"

# 4. The day kitchen; its main menu fades in.
until_seen "the day kitchen" 120 lit
kitchen_places
settle_kitchen_menu "the main menu" menu_shown
keep_shot 04 day-kitchen
echo "ok: the day kitchen and its main menu ($(elapsed "$start_time") s)"

# Settings: the technical settings over the kitchen; subtitles on, "Apply".
click_and_see $((W - 572 + 358)) 34 "the settings" $tx0 $ty0 $((tx0 + 640)) $((ty0 + 556))
keep_shot 05 settings
click_and_see $((tx0 + 246)) $((ty0 + 361)) "the subtitles ticked" $((tx0 + 236)) $((ty0 + 351)) $((tx0 + 256)) $((ty0 + 371))
keep_shot 06 subtitles-on
click $((tx0 + 549)) $((ty0 + 523))
wait_size ${W}x$H "the same window size after Apply"
for _ in $(seq 100); do grep -q '<SubtitleMode Type="Int" Value="1"' user/Aurel.user && break; sleep 0.1; done
grep -q '<SubtitleMode Type="Int" Value="1"' user/Aurel.user || fail "the profile does not keep the subtitles on"
until_seen "the settings closed" 60 kitchen_menu
settle_kitchen_menu "the kitchen's menu again"
echo "ok: subtitles on ($(elapsed "$start_time") s)"

# 5. "Begin": black, then the evening; after the first thought's pause its subtitle shows
#    in the band at the bottom of the picture and its voice is heard.
band_x0=$(((W - 800) / 2)) band_y0=$((H - 110))
# The share of the band's pixels in the subtitles' own cream (fff4ead8).
band() {
  convert "$1" -crop "800x100+$band_x0+$band_y0" +repage -fill black -fuzz 3% +opaque "#f4ead8" \
    -fill white -opaque "#f4ead8" -format '%[fx:mean]' info:
}
room_start=$(sound_seconds)
click $((menu_x0 + 160)) $((menu_y0 + 236))
begin_time=$(now)
# The kitchen gives way (to black, then to the evening from Aurel's eyes); a fast
# machine may pass the black between two pictures.
until_seen "the kitchen giving way" 60 not_kitchen
room_end=$(sound_seconds)
until_seen "the evening" 120 lit
cp "$top/now.png" "$top/evening.png"
evening_band=$(band "$top/evening.png")
subtitle() { above "$(band "$1")" "$(awk -v b="$evening_band" 'BEGIN { print b + 0.003 }')"; }
until_seen "the first subtitle" 120 subtitle
voice_start=$(sound_seconds)
keep_shot 07 first-thought
echo "ok: the first thought's subtitle ($(elapsed "$begin_time") s after Begin; band $evening_band -> $(band "$top/now.png"))"

# 6. Escape pauses; the pause menu's main-menu button leads back to the kitchen.
key Escape
px0=$(((W - 300) / 2)) py0=$(((H - 178) / 2))
cp "$top/now.png" "$top/unpaused.png"
paused() { above "$(differ "$top/unpaused.png" "$1" $px0 $py0 $((px0 + 300)) $((py0 + 178)))" 20; }
until_seen "the pause menu" 30 paused
settle "the pause menu" $px0 $py0 $((px0 + 300)) $((py0 + 178))
keep_shot 08 pause
click $((px0 + 150)) $((py0 + 135))
until_seen "the day kitchen again" 120 kitchen_menu
settle_kitchen_menu "the main menu again"
keep_shot 09 back-in-the-kitchen
echo "ok: paused and back to the kitchen's menu ($(elapsed "$start_time") s)"

# 7. The settings bar's "Change player" opens its popup below the bar; "Quit" ends the
#    game.
cp "$top/now.png" "$top/before-popup.png"
popup_x0=$((W - 272))
click $((W - 572 + 486)) 34
popup() { above "$(differ "$top/before-popup.png" "$1" $popup_x0 64 $((popup_x0 + 260)) 200)" 10; }
until_seen "the popup" 60 popup
settle "the popup" $popup_x0 64 $((popup_x0 + 260)) 200
keep_shot 10 leave
click $((popup_x0 + 130)) 168
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the game still runs 60 s after Quit"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "the game ended with status $status after Quit"
echo "ok: Quit ended the game with status 0 ($(elapsed "$start_time") s)"

# The profile keeps the player's choices.
for choice in 'Name="Aurel"' '<ScreenSizeWindow Type="IntArray" Value0="974" Value1="718"/>' \
  '<SubtitleMode Type="Int" Value="1"/>' '<FirstStart Type="Int" Value="0"/>' '<Language Type="WString" Value="English"/>'; do
  grep -qF "$choice" user/Aurel.user || fail "the profile lacks $choice: $(cat user/Aurel.user)"
done
echo "ok: the profile keeps the name, the window size, the subtitles and the language"

# The voice: the loudest second around the moment the first thought's subtitle was seen
# (the line starts with it; the pictures come a few seconds apart) against the kitchen's
# own sound before "Begin" (root mean square of the samples over the whole stretch).
room=$(loudness "$room_start" "$room_end")
voice=$(loudness "$(awk -v v="$voice_start" 'BEGIN { print v - 5 }')" "$(awk -v v="$voice_start" 'BEGIN { print v + 4 }')" 1)
echo "sound: the kitchen $room, the first thought $voice (root mean square)"
above "$voice" "$(awk -v r="$room" 'BEGIN { print 1.5 * r }')" || fail "the voice ($voice) is not half as loud again as the room ($room)"
echo "ok: the first thought is heard"

# 8. A later start: the login lists the player (in the profile's language) and leads
#    straight to the logo.
start_game
wait_size 400x500 "the login window"
settle "the list of players" 0 0 400 500 varied
keep_shot 11 players
click 200 156
wait_size 974x718 "the player's window size"
until_seen "the logo's black" 60 dark
echo "ok: a later start went from the list of players to the logo ($(elapsed "$start_time") s)"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "the game ended with status $status"

# The pictures of the menus over the start colour against the checked-in ones (mean
# difference of the colour channels at most 4 of 255).
if [ -n "$golden" ]; then
  for name in play-01-languages play-02-new-player play-03-technical-settings play-11-players; do
    [ -f "$golden/$name.png" ] || fail "no checked-in picture $name.png"
    read -r pw ph < <(identify -format '%w %h\n' "$golden/$name.png")
    mean=$("$difference" "$top/shots/$name.png" "$golden/$name.png" 0 0 "$pw" "$ph") ||
      fail "$name.png cannot be compared"
    above "$mean" 4 && fail "$name.png differs from the checked-in picture by $mean"
    echo "ok: $name.png within $mean of the checked-in picture"
  done
fi
if [ -n "$keep" ]; then
  cp "$top"/shots/play-*.png "$keep"/
fi
echo "play end to end: OK ($(elapsed "$start_time") s for the later start)"
