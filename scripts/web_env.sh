# The settings Debian's emscripten and chromium need to work offline. Sourced by web.sh and the
# browser test; sets WEB_CACHE (libraries built once, reused by every later build) and WEB_BUILD.

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
WEB_BUILD=${VORREL_WEB_BUILD_DIR:-$ROOT/build-web}
# Outside the clone, so that a fresh clone (CI's) finds the libraries a previous one built.
WEB_CACHE=${VORREL_WEB_CACHE:-${XDG_CACHE_HOME:-${HOME:-$WEB_BUILD}/.cache}/vorrel28-web}

# Debian's emscripten finds its node modules (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
export EMSDK_PYTHON=/usr/bin/python3
# The shipped cache is read-only and frozen; a writable copy of it is the compiler's cache. An
# empty one would make emscripten rebuild its C library (more than ten minutes).
export EM_CACHE=$WEB_CACHE/em-cache
# Node 20's built-in fetch cannot load a local .wasm by path, which emscripten's tools rely on.
export NODE_OPTIONS=--no-experimental-fetch

# The emscripten cache copy, made once per emscripten version; libraries built by another
# version may not link with this one, so they go too.
ensure_em_cache() {
  local version
  version=$(dpkg-query -W -f='${Version}' emscripten)
  [ "$(cat "$WEB_CACHE/emscripten-version" 2>/dev/null)" = "$version" ] && [ -d "$EM_CACHE" ] && return 0
  rm -rf "$EM_CACHE" "$EM_CACHE.part" "$WEB_CACHE/prefix" "$WEB_CACHE/build"
  mkdir -p "$WEB_CACHE"
  cp -a /usr/share/emscripten/cache "$EM_CACHE.part"
  mv "$EM_CACHE.part" "$EM_CACHE"
  echo "$version" >"$WEB_CACHE/emscripten-version"
}
