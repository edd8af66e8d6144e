#!/usr/bin/env bash
# The layer check passes on the sources and fails on each kind of include that breaks a layer,
# and on a system's own part reached from outside its folder.
set -euo pipefail
ROOT=$2
CHECK="$ROOT/scripts/layers.sh"
bash "$CHECK" "$ROOT/src"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
make_tree() {
  rm -rf "$scratch/src"
  mkdir -p "$scratch/src"/{platform/posix,platform/web,gfx,rules,view,app}
  printf '#include "platform/files.h"\n#include "platform/posix/lock.h"\n' > "$scratch/src/platform/posix/files_posix.cpp"
  echo '#include "platform/clock.h"' > "$scratch/src/platform/web/clock_web.cpp"
  echo '#include "platform/clock.h"' > "$scratch/src/gfx/draw.cpp"
  echo '#include "rules/config.h"' > "$scratch/src/view/board.cpp"
  printf '#include <SDL.h>\n#include "app/main_menu.h"\n' > "$scratch/src/main.cpp"
}
make_tree
bash "$CHECK" "$scratch/src" >/dev/null || { echo "a sound tree was refused"; exit 1; }

planted=(
  'src/platform/window.cpp|#include "gfx/draw.h"'
  'src/gfx/draw.h|  #  include "rules/config.h"'
  'src/rules/waves.cpp|#include "view/assets.h"'
  'src/view/board.cpp|#include "app/gameplay.h"'
  'src/rules/tower.cpp|#include "config.h"'
  'src/odd.cpp|#include "main.h"'
  'src/rules/waves.cpp|#include "gfx/draw.h"'
  'src/rules/step.h|bool rules_step(SDL_Surface* surface);'
  'src/platform/posix/files_posix.cpp|#include "gfx/draw.h"'
  'src/platform/web/clock_web.cpp|#include "rules/config.h"'
  'src/platform/files.cpp|#include "platform/posix/lock.h"'
  'src/platform/web/clock_web.cpp|#include "platform/posix/lock.h"'
  'src/platform/sdl/window_sdl.cpp|#include "platform/window.h"'
)
for case in "${planted[@]}"; do
  file=${case%%|*}
  make_tree
  mkdir -p "$(dirname "$scratch/$file")"
  echo "${case#*|}" >> "$scratch/$file"
  if bash "$CHECK" "$scratch/src" >/dev/null; then
    echo "not caught: ${case#*|} in $file"
    exit 1
  fi
done
echo "layers hold; every planted upward include and drawing rule was caught"
