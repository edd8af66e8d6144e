#!/usr/bin/env bash
# CI's Windows stage: the cross-built unit tests under wine, then the zip as a player gets it
# (tests/windows/e2e_zip_test.sh). The wine prefix lives in the build cache, made on first use.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$ROOT/scripts/windows.sh" --test
export VORREL_WINEPREFIX=${VORREL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vorrel28-windows/wine-prefix}
bash "$ROOT/scripts/release_windows.sh" "$ROOT/dist"
VERSION=$(sed -n 's/^project(vorrel28 VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
bash "$ROOT/tests/windows/e2e_zip_test.sh" "$ROOT/dist/vorrel28-$VERSION-windows-x64.zip" "$ROOT"
