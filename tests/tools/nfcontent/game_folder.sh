#!/usr/bin/env bash
# The game folder the content build produced: its three parts, the pack's size, and
# every model object loading with the model inspector as the kind its recipe makes.
set -euo pipefail
nfmodel=$1
game=$2
for part in data language data.nfpacked; do
  [ -e "$game/$part" ] || { echo "missing $game/$part"; exit 1; }
done
size=$(stat -c %s "$game/data.nfpacked")
[ "$size" -lt $((40 * 1024 * 1024)) ] || { echo "data.nfpacked is $size bytes"; exit 1; }

count=0
while IFS= read -r -d '' header; do
  info=$("$nfmodel" --info "$header") || { echo "nfmodel refused $header"; exit 1; }
  kind=$(sed -n 's/^kind: //p' <<<"$info")
  case "$kind" in
    GeoModel) grep -q '^vertex format: XYZUVN9' <<<"$info" || { echo "$header: not XYZUVN9"; exit 1; } ;;
    RiggedModel) grep -q '^transformations per vertex: 4$' <<<"$info" || { echo "$header: not 4 weights"; exit 1; } ;;
    Animation|Helpers) ;;
    *) echo "$header: unexpected kind '$kind'"; exit 1 ;;
  esac
  count=$((count + 1))
done < <(find "$game/data" -name '*.nfobj' -print0)
[ "$count" -gt 0 ] || { echo "no model objects in $game/data"; exit 1; }
echo "game folder: $count model objects load, pack $size bytes"
