#!/usr/bin/env bash
# Runs a Windows program under wine, headless, in the build's own wine prefix (made on first use:
# wine's first start takes a while). CMake's emulator for the cross-built tests, and the Windows
# end-to-end test's way of starting the game.
#   VORREL_WINEPREFIX   the prefix (default: wine-prefix beside this build's cache)
set -euo pipefail
export WINEPREFIX=${VORREL_WINEPREFIX:?set VORREL_WINEPREFIX}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot --init >/dev/null 2>&1 || true
fi
exec "$WINE" "$@"
