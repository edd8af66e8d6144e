# Builds SDL2, freetype, SDL2_ttf and SDL2_mixer for the browser from Debian's source packages,
# once: each library installs into $WEB_CACHE/prefix and leaves a stamp naming its version, and a
# later run with the same versions does nothing. Emscripten's own SDL ports would download from
# the internet. Sourced by web.sh after web_env.sh.

WEB_PREFIX=$WEB_CACHE/prefix

# Debian source packages, in build order: SDL2_ttf needs SDL2 and freetype, SDL2_mixer SDL2.
WEB_LIBRARIES=(libsdl2 freetype libsdl2-ttf libsdl2-mixer)

em_cmake_install() {  # source folder, name, cmake options...
  local src=$1 name=$2
  shift 2
  local build=$WEB_CACHE/build/$name
  rm -rf "$build"
  emcmake cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WEB_PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; return 1; }
  { nice cmake --build "$build" -j"$JOBS" && cmake --install "$build"; } >>"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; return 1; }
  rm -rf "$build"
}

build_library() {  # source package, its unpacked folder
  local package=$1 src=$2
  case $package in
    libsdl2)
      # No threads: a page's main thread runs the whole game, and threads would need
      # cross-origin isolation headers that a plain static server does not send.
      em_cmake_install "$src" SDL2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF ;;
    freetype)
      em_cmake_install "$src" freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON ;;
    libsdl2-ttf)
      em_cmake_install "$src" SDL2_ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
        -DSDL2_DIR="$WEB_PREFIX/lib/cmake/SDL2" -DFREETYPE_LIBRARY="$WEB_PREFIX/lib/libfreetype.a" \
        -DFREETYPE_INCLUDE_DIR_ft2build="$WEB_PREFIX/include/freetype2" \
        -DFREETYPE_INCLUDE_DIR_freetype2="$WEB_PREFIX/include/freetype2" ;;
    libsdl2-mixer)
      # The game's sounds are WAV files: every other format is left out.
      em_cmake_install "$src" SDL2_mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
        -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON \
        -DSDL2_DIR="$WEB_PREFIX/lib/cmake/SDL2" ;;
  esac
}

# The version apt would give as source, e.g. "2.26.5+dfsg-1".
source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

build_web_libraries() {
  mkdir -p "$WEB_PREFIX" "$WEB_CACHE/build"
  local package version stamp work
  for package in "${WEB_LIBRARIES[@]}"; do
    version=$(source_version "$package")
    [ -n "$version" ] || { echo "no source package $package: is deb-src in the apt sources?" >&2; return 1; }
    stamp=$WEB_PREFIX/.built-$package-$version
    [ -f "$stamp" ] && continue
    echo "== building $package $version for the browser (once)"
    work=$WEB_CACHE/build/src-$package
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && apt-get source -qq "$package=$version" >/dev/null 2>&1) ||
      { echo "apt-get source $package=$version failed" >&2; return 1; }
    build_library "$package" "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)" || return 1
    rm -rf "$work"
    rm -f "$WEB_PREFIX"/.built-"$package"-*
    touch "$stamp"
  done
}
