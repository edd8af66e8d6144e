#!/usr/bin/env bash
# CMake's emulator for the cross-built tests: a test program under wine (scripts/wine_run.sh).
# Now and then, most often on a loaded machine, wine fails to start a program at all: it ends
# at once with a failure and nothing on stdout, at times with "wine client error: ... recvmsg:
# Connection reset by peer" on stderr. A test program that ran has always written something (the
# list of its tests, or GoogleTest's first line), so one that failed with nothing written never
# ran and runs once more; every other failure is the test's own and stands.
set -uo pipefail
RUN=$(dirname "${BASH_SOURCE[0]}")/wine_run.sh
OUT=$(mktemp "${TMPDIR:-/tmp}/vorrel-wine-test.XXXXXX") || exit 1
trap 'rm -f "$OUT" "$OUT.err"' EXIT
for attempt in 1 2; do
  "$RUN" "$@" >"$OUT" 2>"$OUT.err"
  status=$?
  cat "$OUT"
  cat "$OUT.err" >&2
  if [ $status = 0 ] || [ $attempt = 2 ] || [ -s "$OUT" ]; then exit $status; fi
  echo "wine_test.sh: wine did not start $1 (status $status, nothing written); once more" >&2
done
