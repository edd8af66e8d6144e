#!/usr/bin/env bash
# Checks the layers of src/: a file includes only headers of its own layer and the layers below.
#   platform < gfx < rules < view < app < main.cpp
# The rules decide and never draw: they include nothing of gfx/ and name no surface.
# platform/ holds the portable interfaces and parts; each system's own parts live in a folder of
# it (SYSTEMS), which is still the platform layer: a system's file includes the portable headers
# and its own folder's, the portable files and the other systems none of them.
# Prints every include that goes up (or names no layer), and every drawing in the rules, and
# exits 1 when there is one.
# Usage: scripts/layers.sh [SRC_DIR]   (default: the project's src/)
set -euo pipefail
SRC=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
LAYERS=(platform gfx rules view app)
SYSTEMS=(posix windows x11 web)

# The system folder a path of src/ lies in ("" for none), or "?" under platform/ for a folder
# that is no system's.
system_of() {
  local rest system
  case "$1" in
    platform/*/*) ;;
    *) echo ""; return ;;
  esac
  rest=${1#platform/}
  for system in "${SYSTEMS[@]}"; do
    [ "${rest%%/*}" = "$system" ] && { echo "$system"; return; }
  done
  echo "?"
}

rank() {
  local i
  for i in "${!LAYERS[@]}"; do
    [ "${LAYERS[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

bad=0
while IFS= read -r -d '' file; do
  rel=${file#"$SRC"/}
  case "$rel" in
    */*) own=$(rank "${rel%%/*}") ;;
    *) own=${#LAYERS[@]} ;;  # main.cpp stands above every layer
  esac
  if [ "$own" -lt 0 ]; then
    echo "$rel: not in a layer folder (${LAYERS[*]})"
    bad=1
    continue
  fi
  system=$(system_of "$rel")
  if [ "$system" = "?" ]; then
    echo "$rel: platform/ holds no folder but a system's (${SYSTEMS[*]})"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    header=$(sed -E 's/^#include "([^"]+)".*/\1/' <<<"$line")
    layer=$(rank "${header%%/*}")
    if [[ "$header" != */* || "$layer" -lt 0 ]]; then
      echo "$rel: includes \"$header\", which names no layer"
      bad=1
    elif [ "$layer" -gt "$own" ]; then
      echo "$rel: includes \"$header\", a layer above its own"
      bad=1
    else
      wanted=$(system_of "$header")
      if [ -n "$wanted" ] && [ "$wanted" != "$system" ]; then
        echo "$rel: includes \"$header\", a system's own part"
        bad=1
      fi
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*/#include /')
done < <(find "$SRC" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ -d "$SRC/rules" ] && grep -rnE '#[[:space:]]*include[[:space:]]*"gfx/|SDL_Surface|SDL_FillRect|SDL_Blit' "$SRC/rules"; then
  echo "rules/: draws (above); the view draws from what rules_step reports"
  bad=1
fi
exit "$bad"
