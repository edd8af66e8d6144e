#!/usr/bin/env bash
# The browser build: installs what it needs (as root, or through sudo), builds SDL2, freetype,
# SDL2_ttf and SDL2_mixer from Debian's source packages once (into ~/.cache/vorrel28-web, or
# $VORREL_WEB_CACHE), then builds the game into build-web/site: index.html, index.js,
# index.wasm and index.data, for any static web server.
#   bash scripts/web.sh            build
#   bash scripts/web.sh --serve    build, then serve it on http://127.0.0.1:8028/ (PORT=... to change)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/web_env.sh"
source "$ROOT/scripts/deps.sh"
JOBS=$(( $(nproc) < 2 ? $(nproc) : 2 ))

# emscripten and chromium from Debian; dpkg-dev unpacks source packages; the browser test drives
# chromium through its DevTools protocol with python3-websocket; python3-fonttools cuts the font
# down to what the game draws.
PACKAGES=(emscripten cmake dpkg-dev xz-utils fonts-liberation2 chromium python3-websocket python3-fonttools)
DEB_SRC=/etc/apt/sources.list.d/vorrel28-deb-src.sources

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

has_deb_src() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}

install_web_tools() {
  local missing=() p update=no
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ! has_deb_src; then
    # The source lines mirror the binary ones: same archive, suites and key.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      echo "Adding Debian's source packages to apt's sources ($DEB_SRC)"
      sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$DEB_SRC" >/dev/null
    else
      DEB_SRC=${DEB_SRC%.sources}.list
      echo "Adding Debian's source packages to apt's sources ($DEB_SRC)"
      sed -n -e 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee "$DEB_SRC" >/dev/null
    fi
    update=yes
  fi
  if [ ${#missing[@]} -gt 0 ] || [ $update = yes ]; then
    [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    as_root apt-get update -qq
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

FONT=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
FONT_LICENCE=/usr/share/doc/fonts-liberation2/copyright

# The page ships only the font's glyphs the game can draw: printable ASCII and whatever else its
# sources hold (411 kB down to some 30). Hinting, kerning and the name records with the copyright
# and the licence stay, so the text looks as on the desktop; the family is renamed, since the
# licence (SIL OFL, clause 3) keeps its reserved names off a modified font. Debian's own python,
# which has python3-fonttools, whatever python3 comes first in PATH.
subset_font() {
  local out=$1
  /usr/bin/python3 - "$FONT" "$out" "$ROOT/src" <<'PY'
import os, pathlib, sys
from fontTools import subset

source, out, sources = sys.argv[1:]
drawn = set(range(0x20, 0x7f))
for path in pathlib.Path(sources).rglob("*"):
    if path.suffix in (".cpp", ".h"):
        drawn.update(ord(c) for c in path.read_text(encoding="utf-8") if ord(c) > 127)
stamp = out + ".chars"
if os.path.exists(out) and os.path.getmtime(out) >= os.path.getmtime(source) and \
        os.path.exists(stamp) and open(stamp).read() == repr(sorted(drawn)):
    sys.exit(0)
options = subset.Options(layout_features=["*"], legacy_kern=True, name_IDs=["*"], name_languages=["*"],
                         name_legacy=True, notdef_outline=True)
font = subset.load_font(source, options)
cutter = subset.Subsetter(options)
cutter.populate(unicodes=drawn)
cutter.subset(font)
names = {1: "Vorrel Sans", 3: "Vorrel Sans Regular", 4: "Vorrel Sans", 6: "VorrelSans-Regular",
         16: "Vorrel Sans", 17: "Regular", 21: "Vorrel Sans", 22: "Regular"}
for record in font["name"].names:
    if record.nameID in names:
        record.string = names[record.nameID]
subset.save_font(font, out + ".part", options)
os.replace(out + ".part", out)
open(stamp, "w").write(repr(sorted(drawn)))
PY
}

build_game() {
  local build=$WEB_BUILD/game site=$WEB_BUILD/site
  mkdir -p "$build"
  subset_font "$build/LiberationSans-Regular.ttf"
  /usr/bin/python3 "$ROOT/scripts/web_sounds.py" "$ROOT/assets" "$build/assets"
  emcmake cmake -S "$ROOT/web" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORREL_WERROR=ON \
    -DVORREL_WEB_PREFIX="$WEB_PREFIX" -DVORREL_FONT="$build/LiberationSans-Regular.ttf" \
    -DVORREL_ASSETS="$build/assets" >/dev/null
  nice cmake --build "$build" -j"$JOBS"
  rm -rf "$site.part" && mkdir -p "$site.part/fonts"
  cp "$build"/index.{html,js,wasm,data} "$site.part/"
  # The page's style and first script, files of their own (no inline parts for a site's CSP).
  cp "$ROOT/web/page.css" "$ROOT/web/loading.js" "$site.part/"
  # packaging/vorrel28.png at 48 pixels, and its tower alone at 32 and 16 (ImageMagick).
  cp "$ROOT/web/favicon.ico" "$site.part/"
  # The font travels inside index.data; its licence goes beside the page, the game's own too.
  cp "$FONT_LICENCE" "$site.part/fonts/LiberationSans-LICENSE.txt"
  cp "$ROOT/LICENSE" "$site.part/"
  rm -rf "$site" && mv "$site.part" "$site"
  echo "Browser build: $site"
}

install_web_tools
build_libraries web
WEB_PREFIX=$DEPS_PREFIX
build_game
if [ "${1:-}" = --serve ]; then
  PORT=${PORT:-8028}
  echo "Serving on http://127.0.0.1:$PORT/ (Ctrl-C stops)"
  cd "$WEB_BUILD/site" && exec python3 -m http.server "$PORT" --bind 127.0.0.1
fi
