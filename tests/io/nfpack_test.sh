#!/usr/bin/env bash
# The pack tool end to end: the bytes it writes, its listing and its refusals.
set -euo pipefail
nfpack=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p data game/sub
printf abc > data/a.txt
printf 'second' > game/sub/two.txt

[ "$("$nfpack" data/)" = "data.nfpacked" ]
expected=$(printf '[packed v1.0]\x21\x00\x00\x00d\x04dataf\x05a.txt\x03xxabc' | od -An -tx1)
[ "$(od -An -tx1 data.nfpacked)" = "$expected" ] || { echo "unexpected pack bytes"; exit 1; }

mkdir -p elsewhere
(cd elsewhere && "$nfpack" ../game >/dev/null)
[ -f game.nfpacked ]
listing=$("$nfpack" --list "$work/game.nfpacked")
[ "$listing" = "$(printf 'game/\n  sub/\n    two.txt  6 bytes at offset 41')" ] || { echo "listing: $listing"; exit 1; }

if "$nfpack" . 2> refused.txt; then echo "packed the root folder"; exit 1; fi
grep -qx "Cannot pack root folder." refused.txt
if "$nfpack" --list data/a.txt 2>/dev/null; then echo "listed a non-pack"; exit 1; fi
if "$nfpack" missing 2>/dev/null; then echo "packed a missing folder"; exit 1; fi
echo "nfpack: ok"
