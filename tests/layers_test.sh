#!/usr/bin/env bash
# The layer check passes on the sources and fails on each kind of include that breaks a layer.
set -euo pipefail
ROOT=$2
CHECK="$ROOT/scripts/layers.sh"
bash "$CHECK" "$ROOT/src"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
make_tree() {
  rm -rf "$scratch/src"
  mkdir -p "$scratch/src"/{platform,gfx,rules,view,app}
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
