#!/usr/bin/env bash
# CI's release stage: builds the Linux and browser downloads (scripts/release.sh linux web) and
# tests each from outside, as a player gets it (tests/release/), the web zip also against the
# limits of the hosts of browser games.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DIST=${VORREL_DIST:-$ROOT/dist}
bash "$ROOT/scripts/release.sh" linux web
VERSION=$(sed -n 's/^project(vorrel28 VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
bash "$ROOT/tests/release/tarball_test.sh" "$DIST/vorrel28-$VERSION-linux-x86_64.tar.gz"
bash "$ROOT/tests/release/deb_test.sh" "$DIST/vorrel28_${VERSION}_amd64.deb"
# What hosts of browser games take: index.html at the zip's root, at most 1,000 files, no path
# longer than 240 characters.
/usr/bin/python3 - "$DIST/vorrel28-$VERSION-web.zip" <<'PY'
import sys, zipfile
names = [n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/")]
problems = [] if "index.html" in names else ["no index.html at its root"]
if len(names) > 1000:
    problems.append("%d files, more than 1,000" % len(names))
problems += ["a path of %d characters: %s" % (len(n), n) for n in names if len(n) > 240]
if problems:
    sys.exit("the web zip does not fit a host of browser games: " + "; ".join(problems))
print("web zip: index.html at its root, %d files, longest path %d characters"
      % (len(names), max(map(len, names))))
PY
/usr/bin/python3 "$ROOT/tests/release/web_zip_test.py" "$DIST/vorrel28-$VERSION-web.zip"
(cd "$DIST" && sha256sum --quiet -c SHA256SUMS)
