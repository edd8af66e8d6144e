#!/usr/bin/env bash
# CI's Windows stage: the cross-built unit tests under wine, then the zip as a player gets it
# (tests/windows/e2e_zip_test.sh). The wine prefix lives in the build cache, made on first use.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DIST=${VORREL_DIST:-$ROOT/dist}
bash "$ROOT/scripts/windows.sh" --test
export VORREL_WINEPREFIX=${VORREL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vorrel28-windows/wine-prefix}
# Through release.sh, as the downloads stage makes the others: the zip is built once, here, and
# dist/SHA256SUMS then lists it too.
VORREL_DIST=$DIST bash "$ROOT/scripts/release.sh" windows
VERSION=$(sed -n 's/^project(vorrel28 VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
bash "$ROOT/tests/windows/e2e_zip_test.sh" "$DIST/vorrel28-$VERSION-windows-x64.zip" "$ROOT"
