#!/usr/bin/env bash
# The two Linux downloads, into $VORREL_DIST as release.sh asks (VORREL_VERSION):
#   vorrel28-<version>-linux-x86_64.tar.gz: one folder to unpack anywhere and play from, with
#     SDL2, freetype, SDL2_ttf and SDL2_mixer built in (from Debian's sources, scripts/deps.sh),
#     the font beside the game, and a desktop entry that its script installs for the player;
#   vorrel28_<version>_amd64.deb: the game in /usr/games on Debian's own libraries, saving in
#     the player's data folder.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/deps.sh"
source "$ROOT/scripts/ccache.sh"
VERSION=${VORREL_VERSION:?run through scripts/release.sh}
DIST=${VORREL_DIST:?run through scripts/release.sh}
BUILD=${VORREL_RELEASE_BUILD_DIR:-$ROOT/build-release}
JOBS=$(( $(nproc) < 2 ? $(nproc) : 2 ))
# Every file carries the time of the last commit: the same sources give the same downloads.
STAMP=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)
FONT=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
FONT_LICENCE=/usr/share/doc/fonts-liberation2/copyright

# libsdl2-dev brings the X11, Wayland, ALSA and PulseAudio headers that SDL's own build wants;
# appstream checks the package's metainfo (tests/release/deb_test.sh).
PACKAGES=(build-essential cmake dpkg-dev xz-utils libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libfontconfig-dev fonts-liberation2 desktop-file-utils lintian appstream)

install_release_tools() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_game() {  # build folder, cmake options...
  local build=$1
  shift
  # shellcheck disable=SC2046  # the options are words without spaces
  cmake -S "$ROOT" -B "$build" $(cache_options) -DCMAKE_BUILD_TYPE=Release -DVORREL_TESTS=OFF -DVORREL_BENCH=OFF \
    -DVORREL_WERROR=ON "$@" >/dev/null
  nice cmake --build "$build" --target vorrel28 -j"$JOBS"
}

# The top folder: the game's folder (executable, assets, font), the desktop entry, its icon, the
# script that installs them and the licence; the save lands in data/ beside the game's folder.
tarball() {
  build_libraries linux-static
  local build=$BUILD/linux-x86_64 name=vorrel28-$VERSION stage
  # C++'s runtime stays the system's: Debian 12's static one calls arc4random and
  # _dl_find_object, which would raise the glibc the game needs from 2.34 to 2.36.
  build_game "$build" -DCMAKE_PREFIX_PATH="$DEPS_PREFIX" -DVORREL_FONTCONFIG=OFF -DCMAKE_EXE_LINKER_FLAGS=
  stage=$BUILD/stage-tarball
  rm -rf "$stage" && mkdir -p "$stage/$name"
  cmake --install "$build" --prefix "$stage/$name/vorrel28" --strip >/dev/null
  # The generic install's entry names the folder it was installed to: the script makes the
  # player's own.
  rm -rf "$stage/$name/vorrel28/share"
  mkdir -p "$stage/$name/vorrel28/fonts"
  cp "$FONT" "$stage/$name/vorrel28/fonts/"
  cp "$FONT_LICENCE" "$stage/$name/vorrel28/fonts/LiberationSans-LICENSE.txt"
  cp "$ROOT/packaging/linux/vorrel28.desktop" "$ROOT/packaging/vorrel28.png" \
    "$ROOT/packaging/linux/install-desktop-entry.sh" "$ROOT/packaging/linux/README.txt" "$ROOT/LICENSE" "$stage/$name/"
  chmod 755 "$stage/$name/install-desktop-entry.sh"
  rm -f "$DIST/$name-linux-x86_64.tar.gz"
  # Fixed owner, times and order: the same build gives the same tarball.
  tar -C "$stage" --owner=0 --group=0 --numeric-owner --mtime=@"$STAMP" --sort=name -cf - "$name" |
    gzip -9n >"$DIST/$name-linux-x86_64.tar.gz"
  echo "Linux tarball: $DIST/$name-linux-x86_64.tar.gz"
}

deb_control() {  # staged tree
  local stage=$1 depends
  # dpkg-shlibdeps reads the package's name from a control file of a source tree.
  mkdir -p "$stage/debian"
  printf 'Source: vorrel28\n\nPackage: vorrel28\nArchitecture: amd64\n' >"$stage/debian/control"
  depends=$(cd "$stage" && dpkg-shlibdeps -O -e usr/games/vorrel28 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
  rm -rf "$stage/debian"
  [ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; return 1; }
  mkdir -p "$stage/DEBIAN"
  # The game asks fontconfig for Arial, which fonts-liberation2's Liberation Sans answers.
  sed -e "s/@VERSION@/$VERSION/" -e "s/@DEPENDS@/$depends, fonts-liberation2/" \
    -e "s/@SIZE@/$(du -sk --exclude=DEBIAN "$stage" | cut -f1)/" \
    "$ROOT/packaging/deb/control.in" >"$stage/DEBIAN/control"
  (cd "$stage" && find usr -type f -printf '%P\n' | LC_ALL=C sort | sed 's#^#usr/#' | xargs md5sum >DEBIAN/md5sums)
}

deb() {
  local build=$BUILD/deb stage=$BUILD/stage-deb doc
  build_game "$build" -DVORREL_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr
  rm -rf "$stage"
  DESTDIR=$stage cmake --install "$build" --strip >/dev/null
  doc=$stage/usr/share/doc/vorrel28
  mkdir -p "$doc" "$stage/usr/share/man/man6"
  cp "$ROOT/packaging/deb/copyright" "$doc/"
  gzip -9n <"$ROOT/packaging/deb/changelog" >"$doc/changelog.gz"
  gzip -9n <"$ROOT/packaging/deb/vorrel28.6" >"$stage/usr/share/man/man6/vorrel28.6.gz"
  find "$stage" -type d -exec chmod 755 {} + && find "$stage" -type f -exec chmod 644 {} +
  chmod 755 "$stage/usr/games/vorrel28"
  find "$stage" -exec touch -h -d @"$STAMP" {} +
  deb_control "$stage"
  rm -f "$DIST/vorrel28_${VERSION}_amd64.deb"
  SOURCE_DATE_EPOCH=$STAMP dpkg-deb --root-owner-group -Zxz --build "$stage" "$DIST/vorrel28_${VERSION}_amd64.deb" >/dev/null
  echo "Debian package: $DIST/vorrel28_${VERSION}_amd64.deb"
}

install_release_tools
mkdir -p "$DIST"
# Both, or the one named (tarball, deb).
if [ $# -eq 0 ]; then set -- tarball deb; fi
for part in "$@"; do
  case $part in
    tarball|deb) "$part" ;;
    *) echo "usage: release_linux.sh [tarball] [deb]" >&2; exit 2 ;;
  esac
done
