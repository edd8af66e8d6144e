#!/usr/bin/env bash
# The installed folder is self-contained: it holds the executable with its assets, a desktop entry
# and an icon, and the game started from anywhere makes that folder its working directory.
# The tarball holds the same layout.
# Usage: install_test.sh <game executable> <repository root>
set -euo pipefail
GAME=$1
BUILD=$(dirname "$GAME")
source "$2/tests/e2e/lib.sh"  # the game's start in the background; no X server needed here
WORK=$(mktemp -d)
trap 'kill "${PID:-}" 2>/dev/null || true; rm -rf "$WORK"' EXIT

fail() { echo "install_test: $*" >&2; exit 1; }

PREFIX=$WORK/games/vorrel28
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

for f in vorrel28 assets/tiles/tower/wR_magenta.bmp assets/maps/map_1.txt assets/maps/map_10.txt \
         share/applications/vorrel28.desktop; do
  [ -e "$PREFIX/$f" ] || fail "missing from the installed folder: $f"
done
[ -x "$PREFIX/vorrel28" ] || fail "the installed game is not executable"
[ -z "$(find "$PREFIX/assets" -type l)" ] || fail "the installed assets hold links back into the build"
icon=$(find "$PREFIX/share/icons" -name vorrel28.png | head -n1)
[ -n "$icon" ] || fail "no icon installed"
grep -qx "Exec=$PREFIX/vorrel28" "$PREFIX/share/applications/vorrel28.desktop" ||
  fail "the desktop entry does not start the installed game"
grep -qx "Icon=$icon" "$PREFIX/share/applications/vorrel28.desktop" ||
  fail "the desktop entry does not name the installed icon"

# Moved elsewhere and started from an unrelated folder, the game settles in its own folder.
mv "$WORK/games" "$WORK/moved"
PREFIX=$WORK/moved/vorrel28
mkdir -p "$WORK/moved/data" && printf 'sound on\n' >"$WORK/moved/data/settings.txt"  # it has run before
start_in_background "$WORK/run" / env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$PREFIX/vorrel28"
PID=$GAME_PID
cwd=$(wait_cwd "$PID" "$PREFIX")
# Still there once it rests in the menu (asleep, waiting for events, in five looks in a row): a
# start-up that fails, however slowly on a loaded machine, has ended by then.
quiet=0
for _ in $(seq 1 300); do
  state=$(awk '{ print $3 }' "/proc/$PID/stat" 2>/dev/null || true)
  [ -n "$state" ] || break
  if [ "$state" = S ]; then quiet=$((quiet + 1)); else quiet=0; fi
  [ $quiet -ge 5 ] && break
  sleep 0.1
done
kill -0 "$PID" 2>/dev/null || fail "the installed game ended at start-up: $(cat "$WORK/run/stderr")"
[ $quiet -ge 5 ] || fail "the installed game never came to rest in its menu"
[ "$cwd" = "$PREFIX" ] || fail "working directory is '$cwd', not the installed folder"
kill "$PID"
for _ in $(seq 1 100); do [ -e "$WORK/run/rc" ] && break; sleep 0.1; done
[ -e "$WORK/run/rc" ] || fail "the installed game did not end on a termination signal"
PID=""
[ ! -s "$WORK/run/stderr" ] || fail "the installed game complained: $(cat "$WORK/run/stderr")"

# The tarball unpacks to the same layout.
(cd "$BUILD" && cpack -G TGZ -B "$WORK/pack" >/dev/null)
tarball=$(find "$WORK/pack" -maxdepth 1 -name 'vorrel28-*.tar.gz' | head -n1)
[ -n "$tarball" ] || fail "cpack made no tarball"
listing=$(tar -tzf "$tarball")
for f in vorrel28 assets/tiles/floor/dngn_floor.bmp assets/maps/map_1.txt; do
  grep -q "/$f\$" <<<"$listing" || fail "the tarball lacks $f"
done
echo "install_test: ok"
