#!/bin/bash
# tools/check-layers on a made-up tree: every kind of broken include is reported as
# file:line with its text, allowed ones are not, and a tree without them passes.
set -u
check=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
fail() { echo "FAIL: $*"; echo "--- output:"; cat "$folder/out"; exit 1; }

put() { mkdir -p "$folder/tree/$(dirname "$1")"; printf '%s\n' "${@:2}" > "$folder/tree/$1"; }

# Allowed: downward includes, libraries in platform's source files, in tests and tools,
# the entity folders in their order, and the layers' own folders from the tests.
put core/Clock.h '#pragma once' '#include <cstdint>'
put io/File.cpp '#include "io/File.h"' '#include "core/Clock.h"'
put platform/os/Window.cpp '#include "platform/os/Window.h"' '#include <SDL.h>' '#include <ft2build.h>' '#include FT_FREETYPE_H'
put toolbox/entities/base/World.cpp '#include "toolbox/entities/interfaces/FrameInfo.h"' '#include "toolbox/geometry/Geometry.h"'
put toolbox/entities/common/Fader.cpp '#include "toolbox/entities/base/IEntity.h"'
put tests/platform/audio/buffer.cpp '#include <AL/al.h>' '#include "tests/core/Support.h"'
put tools/nfcontent/Sound.cpp '#include <vorbis/vorbisenc.h>' '#include "game/Game.h"'
put bench/all.cpp '#include "tools/nfview/Viewer.h"' '#include <FreeImage.h>'
put build/default/generated.cpp '#include "tools/x.h"'
"$check" "$folder/tree" > "$folder/out" 2>&1 || fail "a tree that keeps the rules failed"

# Broken, one of each kind.
put core/Random.cpp '#include "core/Random.h"' '' '#include "io/File.h"'
put gui/Desktop.h '#pragma once' '#include "toolbox/core/Environment.h"'
put platform/audio/Manager.h '#pragma once' '#  include <AL/alc.h>'
put toolbox/entities/base/Sound.cpp '#include <AL/al.h>'
put toolbox/text/Font.cpp '#include FT_GLYPH_H'
put toolbox/entities/interfaces/IView.h '#include "toolbox/entities/base/Geometry.h"'
put toolbox/entities/base/Groups.cpp '#include "toolbox/entities/common/SoundGroups.h"'
put tests/io/file_test.cpp '#include "tests/toolbox/Support.h"'
"$check" "$folder/tree" > "$folder/out" 2>&1 && fail "a tree with broken includes passed"
expected=(
  'core/Random.cpp:3: #include "io/File.h"'
  'gui/Desktop.h:2: #include "toolbox/core/Environment.h"'
  'platform/audio/Manager.h:2: #  include <AL/alc.h>'
  'toolbox/entities/base/Sound.cpp:1: #include <AL/al.h>'
  'toolbox/text/Font.cpp:1: #include FT_GLYPH_H'
  'toolbox/entities/interfaces/IView.h:1: #include "toolbox/entities/base/Geometry.h"'
  'toolbox/entities/base/Groups.cpp:1: #include "toolbox/entities/common/SoundGroups.h"'
  'tests/io/file_test.cpp:1: #include "tests/toolbox/Support.h"'
)
for line in "${expected[@]}"; do
  grep -qF "$line" "$folder/out" || fail "not reported: $line"
done
[ "$(grep -c ':[0-9]*: ' "$folder/out")" -eq "${#expected[@]}" ] || fail "more reported than broken"
grep -q "8 include(s) break the layer rules" "$folder/out" || fail "no summary"
echo "ok"
