# Builds SDL2, freetype, SDL2_ttf and SDL2_mixer from Debian's source packages for one target,
# once: each library installs into the target's cache prefix and leaves a stamp naming its
# version, and a later run with the same versions does nothing. Sourced by the build scripts:
#   build_libraries web            the browser (after web_env.sh): $WEB_CACHE, emscripten
#   build_libraries linux-static   the portable Linux folder: ~/.cache/vorrel28-linux-static
#   build_libraries windows        Windows, with mingw-w64 (and GoogleTest for the cross-built
#                                  tests): ~/.cache/vorrel28-windows
# Afterwards DEPS_PREFIX names the prefix holding include/, lib/ and the CMake config files.
# Emscripten's own SDL ports would download from the internet; Debian's sources are at hand.

DEPS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian source packages, in build order: SDL2_ttf needs SDL2 and freetype, SDL2_mixer SDL2.
DEPS_LIBRARIES=(libsdl2 freetype libsdl2-ttf libsdl2-mixer)

# The cache of a target: outside the clone, so that a fresh clone (CI's) finds the libraries a
# previous one built. The browser's keeps its own place and variable (web_env.sh).
deps_cache() {  # target
  case $1 in
    web) echo "$WEB_CACHE" ;;
    *) echo "${XDG_CACHE_HOME:-${HOME:?}/.cache}/vorrel28-$1" ;;
  esac
}

# Configures one library for the target: the compiler and whatever the target always wants.
deps_configure() {  # cmake arguments...
  case $DEPS_TARGET in
    web) emcmake cmake "$@" -DCMAKE_POSITION_INDEPENDENT_CODE=OFF ;;
    # Position-independent, since Debian's compiler links executables as PIE.
    linux-static) cmake "$@" -DCMAKE_POSITION_INDEPENDENT_CODE=ON ;;
    windows) cmake "$@" -DCMAKE_TOOLCHAIN_FILE="$DEPS_ROOT/cmake/windows-x64.cmake" \
      -DCMAKE_FIND_ROOT_PATH="$DEPS_PREFIX" ;;
    *) echo "no such library target: $DEPS_TARGET" >&2; return 1 ;;
  esac
}

# SDL's own options for the target.
deps_sdl_options() {
  case $DEPS_TARGET in
    # No threads: a page's main thread runs the whole game, and threads would need
    # cross-origin isolation headers that a plain static server does not send.
    web) echo -DSDL_THREADS=OFF ;;
    # X11, Wayland, ALSA and PulseAudio stay loaded at run time (SDL's default), so the game
    # starts wherever any one of them is there; the rest of SDL goes inside the executable.
    linux-static) echo -DSDL_X11_SHARED=ON -DSDL_WAYLAND_SHARED=ON -DSDL_ALSA_SHARED=ON \
      -DSDL_PULSEAUDIO_SHARED=ON -DSDL_PIPEWIRE_SHARED=ON -DSDL_JACK=OFF -DSDL_SNDIO=OFF \
      -DSDL_LIBSAMPLERATE=OFF -DSDL_RPATH=OFF ;;
  esac
}

deps_cmake_install() {  # source folder, name, cmake options...
  local src=$1 name=$2
  shift 2
  local build=$DEPS_CACHE/build/$name
  rm -rf "$build"
  deps_configure -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS_PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; return 1; }
  { nice cmake --build "$build" -j"${JOBS:-2}" && cmake --install "$build"; } >>"$build.log" 2>&1 ||
    { tail -30 "$build.log" >&2; return 1; }
  rm -rf "$build"
}

deps_build_library() {  # source package, its unpacked folder
  local package=$1 src=$2
  case $package in
    libsdl2)
      # shellcheck disable=SC2046  # the options are words on purpose
      deps_cmake_install "$src" SDL2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF $(deps_sdl_options) ;;
    freetype)
      deps_cmake_install "$src" freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON ;;
    libsdl2-ttf)
      deps_cmake_install "$src" SDL2_ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
        -DSDL2_DIR="$DEPS_PREFIX/lib/cmake/SDL2" -DFREETYPE_LIBRARY="$DEPS_PREFIX/lib/libfreetype.a" \
        -DFREETYPE_INCLUDE_DIR_ft2build="$DEPS_PREFIX/include/freetype2" \
        -DFREETYPE_INCLUDE_DIR_freetype2="$DEPS_PREFIX/include/freetype2" ;;
    libsdl2-mixer)
      # The game's sounds are WAV files: every other format is left out.
      deps_cmake_install "$src" SDL2_mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
        -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON \
        -DSDL2_DIR="$DEPS_PREFIX/lib/cmake/SDL2" ;;
    googletest)
      # Debian's libgtest is built for Linux: the cross-built tests need their own.
      deps_cmake_install "$src" googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=OFF ;;
  esac
}

# The version apt would give as source, e.g. "2.26.5+dfsg-1".
source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

deps_build_missing() {
  mkdir -p "$DEPS_PREFIX" "$DEPS_CACHE/build"
  local package version stamp work
  local packages=("${DEPS_LIBRARIES[@]}")
  [ "$DEPS_TARGET" != windows ] || packages+=(googletest)
  for package in "${packages[@]}"; do
    version=$(source_version "$package")
    [ -n "$version" ] || { echo "no source package $package: is deb-src in the apt sources?" >&2; return 1; }
    stamp=$DEPS_PREFIX/.built-$package-$version
    [ -f "$stamp" ] && continue
    echo "== building $package $version for $DEPS_TARGET (once)"
    work=$DEPS_CACHE/build/src-$package
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && apt-get source -qq "$package=$version" >/dev/null 2>&1) ||
      { echo "apt-get source $package=$version failed" >&2; return 1; }
    deps_build_library "$package" "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)" || return 1
    rm -rf "$work"
    rm -f "$DEPS_PREFIX"/.built-"$package"-*
    touch "$stamp"
  done
}

# Libraries from another mingw-w64 compiler may not link with this one: all of them go.
deps_same_mingw() {
  local compiler
  compiler=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
  [ "$(cat "$DEPS_CACHE/compiler-version" 2>/dev/null)" = "$compiler" ] && return 0
  rm -rf "$DEPS_PREFIX" "$DEPS_CACHE/build"
  mkdir -p "$DEPS_PREFIX"
  echo "$compiler" >"$DEPS_CACHE/compiler-version"
}

# One builder of a target's libraries at a time (two clones, or CI beside a developer).
build_libraries() {  # target
  DEPS_TARGET=$1
  DEPS_CACHE=$(deps_cache "$1")
  DEPS_PREFIX=$DEPS_CACHE/prefix
  mkdir -p "$DEPS_CACHE"
  (
    flock 9
    # The emscripten cache copy comes first: a new emscripten empties the prefix.
    if [ "$DEPS_TARGET" = web ]; then ensure_em_cache; fi
    if [ "$DEPS_TARGET" = windows ]; then deps_same_mingw; fi
    deps_build_missing
  ) 9>"$DEPS_CACHE/lock"
}
