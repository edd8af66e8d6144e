#!/usr/bin/env bash
# CI's release stage: builds the Linux and browser downloads (scripts/release.sh linux web) and
# tests each from outside, as a player gets it (tests/release/).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DIST=${VORREL_DIST:-$ROOT/dist}
bash "$ROOT/scripts/release.sh" linux web
VERSION=$(sed -n 's/^project(vorrel28 VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
bash "$ROOT/tests/release/tarball_test.sh" "$DIST/vorrel28-$VERSION-linux-x86_64.tar.gz"
bash "$ROOT/tests/release/deb_test.sh" "$DIST/vorrel28_${VERSION}_amd64.deb"
/usr/bin/python3 "$ROOT/tests/release/web_zip_test.py" "$DIST/vorrel28-$VERSION-web.zip"
(cd "$DIST" && sha256sum --quiet -c SHA256SUMS)
