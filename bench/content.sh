#!/usr/bin/env bash
# The content build, timed:
#   whole:  every recipe and source of content/data turned into a fresh game folder by
#           nfcontent in one run, and the pack written (goal: under 60 s on the 2-core
#           machines, pack under 40 MB)
#   thought: one thought's English line changed in a scratch copy of content/, and the
#           voice recipe rerun on the game folder of the whole run: only that line is
#           spoken again (its time as a share of the whole run's)
#   build:  the same through the build system (content targets only, -j2) into a scratch
#           copy of the build's game folder, first all of it, then again after one
#           recipe changed (only that recipe and the pack rerun)
#
#     bench/content.sh
#
# It builds nfcontent in the "default" preset; BUILD_DIR names another configured build
# directory instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-$root/build/default}
[ -n "${BUILD_DIR:-}" ] || cmake --preset default >/dev/null
cmake --build "$build" --target nfcontent >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start=$(date +%s.%N)
"$build/tools/nfcontent" all "$root/content/data" "$work/game" 2>/dev/null >/dev/null
end=$(date +%s.%N)
files=$(find "$work/game/data" -type f | wc -l)
pack=$(stat -c %s "$work/game/data.nfpacked")
whole=$(echo "$end - $start" | bc)
printf 'whole content, one run:   %6.2f s  (%d files, data.nfpacked %.1f MB; %.2f of the 60 s, %.2f of the 40 MB allowed)\n' \
  "$whole" "$files" "$(echo "$pack / 1048576" | bc -l)" "$(echo "$whole / 60" | bc -l)" \
  "$(echo "$pack / 41943040" | bc -l)"

# One thought's line changed: a scratch copy of the sources, its first English line
# reworded, and the voice recipe rerun over the game folder above.
cp -r "$root/content" "$work/content"
sed -i '0,/<Text name="01" value="/s//<Text name="01" value="Once more. /' \
  "$work/content/language/english/Thoughts.xml"
touch "$work/marker"
start=$(date +%s.%N)
"$build/tools/nfcontent" build "$work/content/data" kitchen/aurel/Aurel.voices "$work/game" >/dev/null
end=$(date +%s.%N)
spoken=$(find "$work/game/data/kitchen/aurel/voice" -name '*.ogg' -newer "$work/marker" | wc -l)
lines=$(find "$work/game/data/kitchen/aurel/voice" -name '*.ogg' | wc -l)
printf 'one thought changed:      %6.2f s  (%d of %d voice lines spoken again; %.3f of the whole run)\n' \
  "$(echo "$end - $start" | bc)" "$spoken" "$lines" "$(echo "($end - $start) / $whole" | bc -l)"

# Through the build system: drop the build's content outputs, time their rebuild, then
# touch one recipe and time the incremental run.
rm -rf "$build/content/stamps" "$build/game/data" "$build/game/data.nfpacked"
start=$(date +%s.%N)
cmake --build "$build" --target game_data -j2 >/dev/null 2>&1
end=$(date +%s.%N)
printf 'whole content, build -j2: %6.2f s\n' "$(echo "$end - $start" | bc)"
touch "$root/content/data/kitchen/Table.model"
start=$(date +%s.%N)
steps=$(cmake --build "$build" --target game_data -j2 2>/dev/null | grep -c "Game content:" || true)
end=$(date +%s.%N)
printf 'one recipe changed:       %6.2f s  (%d content steps)\n' "$(echo "$end - $start" | bc)" "$steps"
