#!/usr/bin/env bash
# The downloads, into dist/ with their SHA256SUMS:
#   bash scripts/release.sh [windows] [linux] [web]     (no argument: all three)
# linux: the portable tarball and the .deb (scripts/release_linux.sh); web: the browser site as a
# zip (scripts/web.sh); windows: the Windows zip (scripts/release_windows.sh).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DIST=${VORREL_DIST:-$ROOT/dist}
VERSION=$(sed -n 's/^project(vorrel28 VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
[ -n "$VERSION" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
export VORREL_VERSION=$VERSION VORREL_DIST=$DIST

# A release says what it changed, in each place a player or a packager reads it.
release_notes_problem() {  # version
  grep -q "^## $1 " "$ROOT/CHANGELOG.md" || { echo "CHANGELOG.md has no section \"## $1 (date)\""; return; }
  [ "$(sed -n '1s/^vorrel28 (\([^)]*\)).*/\1/p' "$ROOT/packaging/deb/changelog")" = "$1" ] ||
    { echo "packaging/deb/changelog does not begin with version $1"; return; }
  [ "$(grep -o -m1 '<release version="[^"]*"' "$ROOT"/packaging/deb/*.metainfo.xml | cut -d'"' -f2)" = "$1" ] ||
    echo "the AppStream metainfo's newest release is not $1"
}
problem=$(release_notes_problem "$VERSION")
[ -z "$problem" ] || { echo "release $VERSION: $problem" >&2; exit 1; }

forms=("$@")
[ ${#forms[@]} -gt 0 ] || forms=(windows linux web)
for form in "${forms[@]}"; do
  case $form in
    windows|linux|web) ;;
    *) echo "usage: release.sh [windows] [linux] [web]" >&2; exit 2 ;;
  esac
done

# Prints what a step cost in CPU time (its children's user + system) and in wall time.
timed() {  # what, command...
  local what=$1 start=$SECONDS before after
  shift
  before=$(awk '{ print $14 + $15 + $16 + $17 }' /proc/$$/stat)
  "$@"
  after=$(awk '{ print $14 + $15 + $16 + $17 }' /proc/$$/stat)
  echo "== $what: $(( (after - before) / $(getconf CLK_TCK) )) s CPU, $(( SECONDS - start )) s"
}

web_zip() {
  bash "$ROOT/scripts/web.sh"
  local site=${VORREL_WEB_BUILD_DIR:-$ROOT/build-web}/site name=vorrel28-$VERSION-web
  # index.html at the zip's root, with no folder above it, as hosts of browser games want it
  # uploaded. The last commit's time and a fixed order, so that the same site gives the same zip.
  /usr/bin/python3 - "$site" "$DIST/$name.zip" "$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)" <<'PY'
import os, sys, time, zipfile
site, out, stamp = sys.argv[1:]
files = sorted((os.path.relpath(os.path.join(d, f), site), os.path.join(d, f)) for d, _, fs in os.walk(site) for f in fs)
with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for f, path in files:
        info = zipfile.ZipInfo(f, time.gmtime(int(stamp))[:6])
        info.external_attr = 0o644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(path, "rb") as src:
            z.writestr(info, src.read())
os.replace(out + ".part", out)
PY
  echo "Browser zip: $DIST/$name.zip"
}

windows_zip() {
  if [ -f "$ROOT/scripts/release_windows.sh" ]; then
    bash "$ROOT/scripts/release_windows.sh" "$DIST" "$VERSION"
  else
    echo "== windows: skipped, this branch has no scripts/release_windows.sh yet"
  fi
}

mkdir -p "$DIST"
for form in "${forms[@]}"; do
  case $form in
    windows) timed "windows zip" windows_zip ;;
    linux) timed "linux tarball and .deb" bash "$ROOT/scripts/release_linux.sh" ;;
    web) timed "browser zip" web_zip ;;
  esac
done
# The sums of every download in dist/, whichever run made it.
(cd "$DIST" && rm -f SHA256SUMS && find . -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.deb' -o -name '*.zip' \) \
  -printf '%P\n' | LC_ALL=C sort | xargs -r sha256sum >SHA256SUMS.part && mv SHA256SUMS.part SHA256SUMS)
ls -l "$DIST"
