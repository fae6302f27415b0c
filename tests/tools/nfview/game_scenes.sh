#!/usr/bin/env bash
# Every scene of the game folder the build produced, shown by `nfview --shot` as the
# game would show it: each must load, draw a few frames and give its picture without an
# error, and without an entity reporting a problem (a missing sound entity, content id,
# object or material) on standard error.
#
#   game_scenes.sh NFVIEW GAME_FOLDER
set -euo pipefail
nfview=$(realpath "$1")
game=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

count=0
failed=0
cd "$game"
while IFS= read -r -d '' scene; do
  # Scenes are the XML files whose root element is "Scene".
  root=$(sed -e 's/<?[^>]*?>//g' -e 's/<!--.*-->//g' "$scene" | tr -d '\n' | grep -o '<[A-Za-z][A-Za-z]*' | head -n 1)
  [ "$root" = "<Scene" ] || continue
  relative=./${scene#./}
  picture="$scratch/shot-$count.png"
  if ! SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "$nfview" "$relative" --step 0.05 --frames 5 \
      --shot "$picture" 2>"$scratch/errors"; then
    echo "FAILED: $relative"
    cat "$scratch/errors"
    failed=$((failed + 1))
  elif [ ! -s "$picture" ]; then
    echo "FAILED: $relative gave no picture"
    failed=$((failed + 1))
  elif grep -q '^Entity «' "$scratch/errors"; then
    echo "FAILED: $relative reported:"
    grep '^Entity «' "$scratch/errors"
    failed=$((failed + 1))
  else
    echo "shown: $relative"
  fi
  count=$((count + 1))
done < <(find ./data -name '*.xml' -print0 | sort -z)
[ "$count" -gt 0 ] || { echo "no scenes in $game/data"; exit 1; }
[ "$failed" -eq 0 ] || { echo "$failed of $count scenes failed"; exit 1; }
echo "all $count scenes shown"
