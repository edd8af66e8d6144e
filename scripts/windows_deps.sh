# Builds SDL2, freetype, SDL2_ttf, SDL2_mixer and GoogleTest for Windows from Debian's source
# packages with mingw-w64, statically, once: each library installs into $WINDOWS_CACHE/prefix and
# leaves a stamp naming its version and the compiler's, so a later run with the same versions
# does nothing. Sourced by windows.sh.

WINDOWS_CACHE=${VORREL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-${HOME:-$ROOT}/.cache}/vorrel28-windows}
WINDOWS_PREFIX=$WINDOWS_CACHE/prefix
WINDOWS_TOOLCHAIN=$ROOT/cmake/windows-x64.cmake

# Debian source packages, in build order: SDL2_ttf needs SDL2 and freetype, SDL2_mixer SDL2.
WINDOWS_LIBRARIES=(libsdl2 freetype libsdl2-ttf libsdl2-mixer googletest)

mingw_cmake_install() {  # source folder, name, cmake options...
  local src=$1 name=$2
  shift 2
  local build=$WINDOWS_CACHE/build/$name
  rm -rf "$build"
  cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$WINDOWS_PREFIX" -DCMAKE_FIND_ROOT_PATH="$WINDOWS_PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; return 1; }
  { nice cmake --build "$build" -j"$JOBS" && cmake --install "$build"; } >>"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; return 1; }
  rm -rf "$build"
}

build_windows_library() {  # source package, its unpacked folder
  local package=$1 src=$2
  case $package in
    libsdl2)
      mingw_cmake_install "$src" SDL2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF ;;
    freetype)
      mingw_cmake_install "$src" freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON ;;
    libsdl2-ttf)
      mingw_cmake_install "$src" SDL2_ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
        -DSDL2_DIR="$WINDOWS_PREFIX/lib/cmake/SDL2" -DFREETYPE_LIBRARY="$WINDOWS_PREFIX/lib/libfreetype.a" \
        -DFREETYPE_INCLUDE_DIR_ft2build="$WINDOWS_PREFIX/include/freetype2" \
        -DFREETYPE_INCLUDE_DIR_freetype2="$WINDOWS_PREFIX/include/freetype2" ;;
    libsdl2-mixer)
      # The game's sounds are WAV files: every other format is left out.
      mingw_cmake_install "$src" SDL2_mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
        -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON \
        -DSDL2_DIR="$WINDOWS_PREFIX/lib/cmake/SDL2" ;;
    googletest)
      # Debian's libgtest is built for Linux: the cross-built tests need their own.
      mingw_cmake_install "$src" googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF ;;
  esac
}

# The version apt would give as source, e.g. "2.26.5+dfsg-1".
windows_source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

build_windows_libraries() {
  mkdir -p "$WINDOWS_PREFIX" "$WINDOWS_CACHE/build"
  # Libraries from another compiler may not link with this one: all of them go.
  local compiler
  compiler=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
  if [ "$(cat "$WINDOWS_CACHE/compiler-version" 2>/dev/null)" != "$compiler" ]; then
    rm -rf "$WINDOWS_PREFIX" && mkdir -p "$WINDOWS_PREFIX"
    echo "$compiler" >"$WINDOWS_CACHE/compiler-version"
  fi
  local package version stamp work
  for package in "${WINDOWS_LIBRARIES[@]}"; do
    version=$(windows_source_version "$package")
    [ -n "$version" ] || { echo "no source package $package: is deb-src in the apt sources?" >&2; return 1; }
    stamp=$WINDOWS_PREFIX/.built-$package-$version
    [ -f "$stamp" ] && continue
    echo "== building $package $version for Windows (once)"
    work=$WINDOWS_CACHE/build/src-$package
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && apt-get source -qq "$package=$version" >/dev/null 2>&1) ||
      { echo "apt-get source $package=$version failed" >&2; return 1; }
    build_windows_library "$package" "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)" || return 1
    rm -rf "$work"
    rm -f "$WINDOWS_PREFIX"/.built-"$package"-*
    touch "$stamp"
  done
}
