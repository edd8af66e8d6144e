#!/usr/bin/env bash
# The Linux tarball as a player gets it: unpacked into a folder of its own, started from
# elsewhere by an unprivileged user with nothing on the library path, played, closed; the save
# must land in data/ inside the unpacked folder. Its executable may need only the C and C++
# runtime libraries (glibc 2.34 at most) and the libraries SDL loads at run time.
# Usage: tarball_test.sh <tarball>
set -euo pipefail
TARBALL=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/play_lib.sh"
begin_download_test tarball_test
top=$(tar -tzf "$TARBALL" | cut -d/ -f1 | sort -u)
[ "$(wc -l <<<"$top")" = 1 ] || die "the tarball has more than one top folder: $top"
mkdir -p "$E2E_TMP/unpacked"
tar -C "$E2E_TMP/unpacked" -xzf "$TARBALL"
chown -R "$PLAYER" "$E2E_TMP/unpacked"
FOLDER=$E2E_TMP/unpacked/$top
GAME=$FOLDER/vorrel28/vorrel28

# No display at all (no X server, no Wayland compositor): the one line the README promises and
# status 1, not a game running unseen on an off-screen driver (the timeout ends that one).
nowhere=$E2E_TMP/no-display
mkdir -p "$nowhere" && chown "$PLAYER" "$nowhere" && chmod 700 "$nowhere"
rc=0
(cd / && as_player env -i HOME="$nowhere" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$nowhere" SDL_AUDIODRIVER=dummy \
  timeout 60 "$GAME" >"$E2E_TMP/no-display.out" 2>"$E2E_TMP/no-display.err") || rc=$?
[ "$rc" = 1 ] || fail "with no display the game ended with status $rc (124: it ran unseen)"
[ "$(cat "$E2E_TMP/no-display.err")" = "vorrel 28: cannot start SDL video: no display (neither X11 nor Wayland answered)" ] ||
  fail "with no display the game said: $(cat "$E2E_TMP/no-display.err")"

# Only glibc's and C++'s runtime libraries, from the system; nothing of SDL, freetype or fontconfig.
needed=$(readelf -d "$GAME" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for lib in $needed; do
  case $lib in
    libc.so.6|libm.so.6|libdl.so.2|libpthread.so.0|librt.so.1|ld-linux-x86-64.so.2|libstdc++.so.6|libgcc_s.so.1) ;;
    *) fail "the game needs $lib from the system" ;;
  esac
done
ldd "$GAME" | grep -Ei 'sdl|freetype|fontconfig' && fail "ldd finds system libraries the game should hold"
glibc=$(objdump -T "$GAME" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -1)
note "needs $needed; glibc $glibc or newer"
[ "$(printf '%s\n2.34\n' "$glibc" | sort -V | tail -1)" = 2.34 ] || fail "needs glibc $glibc, newer than 2.34"

[ -f "$FOLDER/LICENSE" ] || fail "no LICENSE in the top folder"
[ -f "$FOLDER/vorrel28/fonts/LiberationSans-LICENSE.txt" ] || fail "no licence beside the font"
desktop-file-validate "$FOLDER/vorrel28.desktop" || fail "the desktop entry does not validate"
as_player env HOME="$CASE" XDG_DATA_HOME="$CASE/share" sh "$FOLDER/install-desktop-entry.sh" >/dev/null
entry=$CASE/share/applications/vorrel28.desktop
desktop-file-validate "$entry" || fail "the installed desktop entry does not validate"
grep -qx "Exec=\"$GAME\"" "$entry" || fail "the installed entry does not start the unpacked game: $(grep Exec "$entry")"
[ -f "$CASE/share/icons/hicolor/128x128/apps/vorrel28.png" ] || fail "no icon installed"

start_download "$CASE" "$GAME" "$CASE"
play_and_close "$FOLDER/vorrel28/assets/maps/map_1.txt"
[ -s "$FOLDER/data/saved_data.pckl" ] || fail "no save in $FOLDER/data"
[ "$(stat -c %U "$FOLDER/data/saved_data.pckl")" = "$PLAYER" ] || fail "the save is not the player's"
[ -z "$(ls -A "$FOLDER/vorrel28" | grep -v -x -e vorrel28 -e assets -e fonts)" ] || fail "the game wrote into its own folder"
end_download_test tarball_test
