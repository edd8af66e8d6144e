#!/usr/bin/env bash
# The .deb as a player gets it: lintian finds no error or warning in it, its metainfo and desktop
# entry validate, its copyright file names the licences, apt could install it here, and
# its tree, unpacked with dpkg-deb, is played by an unprivileged user: the save must land in
# ~/.local/share/vorrel28. As root, dpkg also installs it into a scratch root and purges it
# again, which must leave nothing behind.
# Usage: deb_test.sh <.deb>
set -euo pipefail
DEB=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/play_lib.sh"
begin_download_test deb_test

lintian --fail-on error,warning --suppress-tags-from-file /dev/null "$DEB" >"$E2E_TMP/lintian" 2>&1 ||
  fail "lintian: $(cat "$E2E_TMP/lintian")"
note "lintian: $(grep -c '^[WE]:' "$E2E_TMP/lintian" || true) warnings or errors"
apt-get install -s -qq "$DEB" >/dev/null 2>"$E2E_TMP/apt" || fail "apt could not install it: $(cat "$E2E_TMP/apt")"
depends=$(dpkg-deb -f "$DEB" Depends)
grep -q fonts-liberation2 <<<"$depends" || fail "Depends lacks the font: $depends"

ROOT_DIR=$E2E_TMP/tree
dpkg-deb -x "$DEB" "$ROOT_DIR"
METAINFO=usr/share/metainfo/org.example.vorrel28.metainfo.xml
for f in usr/games/vorrel28 usr/share/games/vorrel28/assets/maps/map_1.txt usr/share/applications/vorrel28.desktop \
         usr/share/icons/hicolor/128x128/apps/vorrel28.png usr/share/doc/vorrel28/copyright "$METAINFO"; do
  [ -e "$ROOT_DIR/$f" ] || fail "the package lacks /$f"
done
desktop-file-validate "$ROOT_DIR/usr/share/applications/vorrel28.desktop" || fail "the desktop entry does not validate"
# The metainfo as software centres read it: valid, launching the package's own entry, its newest
# release the package's version.
appstreamcli validate --no-net --pedantic "$ROOT_DIR/$METAINFO" >"$E2E_TMP/appstream" 2>&1 ||
  fail "the metainfo does not validate: $(cat "$E2E_TMP/appstream")"
launched=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$ROOT_DIR/$METAINFO")
[ -e "$ROOT_DIR/usr/share/applications/$launched" ] || fail "the metainfo launches \"$launched\", which the package lacks"
newest=$(grep -o -m1 '<release version="[^"]*"' "$ROOT_DIR/$METAINFO" | cut -d'"' -f2)
[ "$newest" = "$(dpkg-deb -f "$DEB" Version)" ] || fail "the metainfo's newest release is $newest"
# Both licences of the game and the font's, in Debian's machine-readable form (which lintian reads).
copyright=$ROOT_DIR/usr/share/doc/vorrel28/copyright
for line in "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "License: Zlib" \
            "License: CC-BY-4.0" "Copyright: 2026-2027 the vorrel 28 developers"; do
  grep -qx "$line" "$copyright" || fail "the copyright file lacks \"$line\""
done
grep -q "SIL Open Font" "$copyright" || fail "the copyright file does not name the font's licence"

HOME_DIR=$E2E_TMP/home
mkdir -p "$HOME_DIR" && chown "$PLAYER" "$HOME_DIR"
start_download "$CASE" "$ROOT_DIR/usr/games/vorrel28" "$HOME_DIR"
play_and_close "$ROOT_DIR/usr/share/games/vorrel28/assets/maps/map_1.txt"
[ -s "$HOME_DIR/.local/share/vorrel28/saved_data.pckl" ] || fail "no save in ~/.local/share/vorrel28"
[ ! -e "$ROOT_DIR/usr/share/games/data" ] || fail "the game also wrote ../data beside its own data"

if [ "$(id -u)" -eq 0 ]; then
  SCRATCH=$E2E_TMP/scratch
  mkdir -p "$SCRATCH/var/lib/dpkg/info" "$SCRATCH/var/lib/dpkg/updates"
  touch "$SCRATCH/var/lib/dpkg/status"
  # The scratch root holds no other package: its dependencies are checked by apt above.
  dpkg --root="$SCRATCH" --force-depends --force-script-chrootless -i "$DEB" >"$E2E_TMP/dpkg" 2>&1 ||
    fail "dpkg -i: $(cat "$E2E_TMP/dpkg")"
  [ -x "$SCRATCH/usr/games/vorrel28" ] || fail "dpkg -i installed no game"
  dpkg --root="$SCRATCH" --force-script-chrootless --purge vorrel28 >"$E2E_TMP/dpkg" 2>&1 ||
    fail "dpkg --purge: $(cat "$E2E_TMP/dpkg")"
  left=$(find "$SCRATCH" -type f -not -path "$SCRATCH/var/lib/dpkg/*" -not -path "$SCRATCH/var/log/*")
  [ -z "$left" ] || fail "purge left files behind: $left"
  note "installed into a scratch root and purged"
fi
end_download_test deb_test
