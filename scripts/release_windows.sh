#!/usr/bin/env bash
# The Windows download: dist/vorrel28-<version>-windows-x64.zip, one top folder vorrel28/ that
# holds the licence and the game's folder (vorrel28/game: the executable, its assets, the font
# with its licence and a short text on how to play). The game saves to ../data, so the save lands in
# vorrel28/data, inside the unpacked folder and never beside it.
#   bash scripts/release_windows.sh [DIST [VERSION]]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DIST=${1:-${VORREL_DIST:-$ROOT/dist}}
VERSION=${2:-$(sed -n 's/^project(vorrel28 VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")}
BUILD=${VORREL_WINDOWS_BUILD_DIR:-$ROOT/build-windows}
FONT=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
FONT_LICENCE=/usr/share/doc/fonts-liberation2/copyright

bash "$ROOT/scripts/windows.sh"
x86_64-w64-mingw32-strip -o "$BUILD/vorrel28-stripped.exe" "$BUILD/vorrel28.exe"

# Only system DLLs: anything else would be missing on a player's machine.
others=$(x86_64-w64-mingw32-objdump -p "$BUILD/vorrel28-stripped.exe" | awk '/DLL Name:/ { print $3 }' |
  grep -viE '^(kernel32|user32|gdi32|winmm|imm32|ole32|oleaut32|version|setupapi|shell32|advapi32|msvcrt|ws2_32|cfgmgr32|dinput8|dxgi|hid|rpcrt4|uxtheme)\.dll$' || true)
[ -z "$others" ] || { echo "the game needs DLLs no Windows ships: $others" >&2; exit 1; }

name=vorrel28-$VERSION-windows-x64
stage=$BUILD/zip-stage
rm -rf "$stage" && mkdir -p "$stage/vorrel28/game/fonts" "$DIST"
cp "$BUILD/vorrel28-stripped.exe" "$stage/vorrel28/game/vorrel28.exe"
cp -r "$ROOT/assets" "$stage/vorrel28/game/assets"
cp "$FONT" "$stage/vorrel28/game/fonts/LiberationSans-Regular.ttf"
cp "$FONT_LICENCE" "$stage/vorrel28/game/fonts/LiberationSans-LICENSE.txt"
cp "$ROOT/packaging/windows/how-to-play.txt" "$stage/vorrel28/game/how-to-play.txt"
cp "$ROOT/LICENSE" "$stage/vorrel28/LICENSE.txt"

# Fixed times and order, so that the same build gives the same zip.
/usr/bin/python3 - "$stage" "$DIST/$name.zip" <<'PY'
import os, sys, zipfile
stage, out = sys.argv[1:]
files = sorted(os.path.relpath(os.path.join(d, f), stage) for d, _, fs in os.walk(stage) for f in fs)
with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for f in files:
        info = zipfile.ZipInfo(f, (1980, 1, 1, 0, 0, 0))
        info.external_attr = 0o644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(stage, f), "rb") as src:
            z.writestr(info, src.read())
os.replace(out + ".part", out)
PY
rm -rf "$stage"
echo "Windows zip: $DIST/$name.zip ($(stat -c %s "$DIST/$name.zip") bytes)"
