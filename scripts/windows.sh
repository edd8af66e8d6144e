#!/usr/bin/env bash
# The Windows build: installs Debian's mingw-w64 and wine when missing, builds SDL2, freetype,
# SDL2_ttf, SDL2_mixer and GoogleTest for Windows from Debian's source packages once (into
# ~/.cache/vorrel28-windows, through scripts/deps.sh), cross-builds the game and its tests into
# build-windows and, with --test, runs the tests under wine through ctest.
#   bash scripts/windows.sh          build
#   bash scripts/windows.sh --test   build, then the unit tests under wine
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VORREL_WINDOWS_BUILD_DIR:-$ROOT/build-windows}
JOBS=$(nproc)
source "$ROOT/scripts/deps.sh"
source "$ROOT/scripts/ccache.sh"
WINDOWS_CACHE=$(deps_cache windows)
export VORREL_WINEPREFIX=${VORREL_WINEPREFIX:-$WINDOWS_CACHE/wine-prefix}

PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools cmake dpkg-dev wine64 xvfb xdotool python3-xlib
  imagemagick zip unzip fonts-liberation2)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_windows_tools() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_windows_tools
# apt-get source needs deb-src lines: the browser build's script knows how to add them.
grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/ || {
  echo "apt's sources have no deb-src lines: run scripts/web.sh once, or add them" >&2; exit 1; }
build_libraries windows
WINDOWS_PREFIX=$DEPS_PREFIX

# shellcheck disable=SC2046  # the options are words without spaces
cmake -S "$ROOT" -B "$BUILD" $(cache_options) -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/windows-x64.cmake" \
  -DCMAKE_FIND_ROOT_PATH="$WINDOWS_PREFIX" -DCMAKE_BUILD_TYPE=Release -DVORREL_WERROR=ON \
  -DVORREL_BENCH=OFF -DVORREL_TOOLS=OFF -DVORREL_TESTS=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/wine_test.sh" >/dev/null
nice cmake --build "$BUILD" -j"$JOBS"

if [ "${1:-}" = "--test" ]; then
  # The unit tests need no display (SDL's dummy driver): they run without one, always, so that the
  # prefix's wine server never serves one display now and another later (scripts/wine_run.sh).
  # The prefix once, before ctest's parallel runs would all wait for it.
  env -u DISPLAY "$ROOT/scripts/wine_run.sh" cmd /c exit 0 >/dev/null 2>&1 || true
  status=0
  (cd "$BUILD" && env -u DISPLAY ctest --output-on-failure -j"$JOBS") || status=$?
  "$ROOT/scripts/wine_run.sh" --stop
  exit $status
fi
