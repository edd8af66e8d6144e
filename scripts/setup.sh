#!/usr/bin/env bash
# Installs the Debian packages the game needs (when missing), then configures and builds it.
# Sourced by play.sh and test.sh; safe to run again at any time.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VORREL_BUILD_DIR:-$ROOT/build}

# libclang-rt-dev holds clang's sanitizer and libFuzzer runtimes; clang only recommends it, and
# recommends are not installed here.
PACKAGES=(
  build-essential cmake pkg-config clang libclang-rt-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev libx11-dev fonts-liberation2
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool imagemagick python3-xlib strace ccache
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

source "$ROOT/scripts/ccache.sh"

configure_and_build() {
  # shellcheck disable=SC2046  # the options are words without spaces
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(cache_options) "$@"
  cmake --build "$BUILD" -j"$(nproc)"
}
