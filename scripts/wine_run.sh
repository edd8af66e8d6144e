#!/usr/bin/env bash
# Runs a Windows program under wine in the given wine prefix, made on first use (wine's first
# start takes a while). The cross-built tests' way in (through scripts/wine_test.sh), and the
# Windows end-to-end test's way of starting the game.
#   VORREL_WINEPREFIX   the prefix
#   wine_run.sh --stop  waits (a minute at most) for the prefix's wine server to end
#
# A prefix's wine server starts its desktop process on the display of the program that started
# it, and every later program of the prefix draws through that process while the server lives:
# one started with no display leaves a server on which no window can be made. So the prefix is
# made whole, under a lock (ctest's parallel runs all come here at once), and the server of its
# making is waited out before any program runs; a caller waits the server out again (--stop)
# before the prefix is used with another display.
set -euo pipefail
export WINEPREFIX=${VORREL_WINEPREFIX:?set VORREL_WINEPREFIX}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# Waits, never kills: another clone's tests may share the prefix and keep its server alive.
stop_server() {
  timeout 60 "$WINESERVER" -w 2>/dev/null ||
    echo "wine_run.sh: the wine server of $WINEPREFIX still runs after a minute" >&2
}

if [ "${1:-}" = --stop ]; then
  [ -d "$WINEPREFIX" ] && stop_server
  exit 0
fi

MADE=$WINEPREFIX/.vorrel28-made
if [ ! -f "$MADE" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$MADE" ]; then
      "$WINE" wineboot --init >/dev/null 2>&1 || true
      stop_server
      [ -f "$WINEPREFIX/system.reg" ] || { echo "wine could not make the prefix $WINEPREFIX" >&2; exit 1; }
      touch "$MADE"
    fi
  ) 9>"$WINEPREFIX/.vorrel28-lock"
fi
exec "$WINE" "$@"
