#!/usr/bin/env bash
# Runs tests again and again on a loaded machine and counts each one's failures: a test that
# waits for the wrong sign, or sleeps instead of waiting, passes on a quiet machine and fails
# here now and then. Beside the tests, one busy loop per core keeps every core loaded (the cores
# this script may use: start it under taskset to keep it to some).
#   bash scripts/flake_check.sh [-n RUNS] [-j PARALLEL] [--no-load] NAME...
# NAME is a shell test (tests/<NAME>.sh, e.g. e2e_test), a browser test (browser_test,
# storage_test, iframe_test, touch_and_pad_test, download_test), web_zip_test, tarball_test,
# deb_test, windows_zip_test or windows_unit_tests, or a set of them: shell, browser, downloads,
# windows, all. Each runs on what the build scripts left: build/ (the game,
# scripts/setup.sh), build-web/site (scripts/web.sh), dist/ (scripts/release.sh), build-windows
# (scripts/windows.sh). RUNS defaults to 20, PARALLEL (tests at once) to 1.
# Prints each test's failures out of RUNS and its slowest run; the output of every failed run is
# kept in FLAKE_DIR (default build/flake).
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VORREL_BUILD_DIR:-$ROOT/build}
SITE=${VORREL_WEB_BUILD_DIR:-$ROOT/build-web}/site
WINDOWS_BUILD=${VORREL_WINDOWS_BUILD_DIR:-$ROOT/build-windows}
DIST=${VORREL_DIST:-$ROOT/dist}
VERSION=$(sed -n 's/^project(vorrel28 VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
RUNS=20 PARALLEL=1 LOAD=1
FLAKE_DIR=${FLAKE_DIR:-$BUILD/flake}

usage() { sed -n '6,14s/^# \{0,1\}//p' "$0" >&2; exit 2; }

while [ $# -gt 0 ]; do
  case $1 in
    -n) RUNS=${2:?}; shift 2 ;;
    -j) PARALLEL=${2:?}; shift 2 ;;
    --no-load) LOAD=0; shift ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage

shell_tests() {
  local t
  for t in "$ROOT"/tests/*_test.sh; do basename "$t" .sh; done
}

# Every test of tests/web that the browser stage runs.
BROWSER_TESTS=(browser_test storage_test iframe_test touch_and_pad_test download_test)
names=()
for name in "$@"; do
  case $name in
    shell) mapfile -t -O ${#names[@]} names < <(shell_tests) ;;
    browser) names+=("${BROWSER_TESTS[@]}") ;;
    downloads) names+=(tarball_test deb_test web_zip_test) ;;
    windows) names+=(windows_unit_tests windows_zip_test) ;;
    all) mapfile -t -O ${#names[@]} names < <(shell_tests)
      names+=("${BROWSER_TESTS[@]}" tarball_test deb_test web_zip_test windows_unit_tests windows_zip_test) ;;
    *) names+=("$name") ;;
  esac
done

# The command of one run of a test; "missing ..." when what it runs on is not built.
command_of() {  # name
  local need=""
  case $1 in
    browser_test|storage_test|iframe_test|touch_and_pad_test|download_test) need=$SITE/index.html
      echo "/usr/bin/python3 $ROOT/tests/web/$1.py $SITE" ;;
    web_zip_test) need=$DIST/vorrel28-$VERSION-web.zip
      echo "/usr/bin/python3 $ROOT/tests/release/web_zip_test.py $need" ;;
    tarball_test) need=$DIST/vorrel28-$VERSION-linux-x86_64.tar.gz
      echo "bash $ROOT/tests/release/tarball_test.sh $need" ;;
    deb_test) need=$DIST/vorrel28_${VERSION}_amd64.deb
      echo "bash $ROOT/tests/release/deb_test.sh $need" ;;
    windows_zip_test) need=$DIST/vorrel28-$VERSION-windows-x64.zip
      echo "bash $ROOT/tests/windows/e2e_zip_test.sh $need $ROOT" ;;
    # The whole cross-built suite under wine, as scripts/windows.sh --test runs it.
    windows_unit_tests) need=$WINDOWS_BUILD/CTestTestfile.cmake
      echo "bash -c 'cd $WINDOWS_BUILD && env -u DISPLAY ctest --output-on-failure -j$(nproc); s=\$?; $ROOT/scripts/wine_run.sh --stop; exit \$s'" ;;
    *) need=$ROOT/tests/$1.sh
      [ ! -f "$need" ] || need=$BUILD/vorrel28
      echo "bash $ROOT/tests/$1.sh $BUILD/vorrel28 $ROOT" ;;
  esac
  [ -e "$need" ] || echo "missing $need"
}

for name in "${names[@]}"; do
  if command_of "$name" | grep -q '^missing '; then
    echo "flake_check: $name: $(command_of "$name" | sed -n 's/^missing //p') is not there (no such test, or not built yet)" >&2
    exit 2
  fi
done

mkdir -p "$FLAKE_DIR"
RESULTS=$(mktemp -d "$FLAKE_DIR/run.XXXXXX")
# The Windows unit tests' own prefix, made once and used headless by every run.
export VORREL_WINEPREFIX=$RESULTS/wine-prefix

HOGS=()
stop_all() {
  local pid
  for pid in "${HOGS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null; done
}
trap stop_all EXIT
trap 'exit 130' INT TERM
if [ $LOAD = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    HOGS+=($!)
  done
fi
echo "flake_check: ${#names[@]} tests x $RUNS runs, $PARALLEL at a time, ${#HOGS[@]} busy loops on $(nproc) cores; output in $RESULTS"

# One run: its output, status and time in the results folder.
run_one() {  # name run
  local log=$RESULTS/$1.$2 start=$SECONDS status
  eval "timeout 900 $(command_of "$1")" >"$log.log" 2>&1 </dev/null
  status=$?
  echo "$status $((SECONDS - start))" >"$log.rc"
  [ $status = 0 ] && rm -f "$log.log"
  [ $status = 0 ] || echo "flake_check: $1 run $2 failed with status $status ($log.log)"
}

# The runs still going, of those started.
RUNNERS=()
prune_runners() {
  local pid alive=()
  for pid in "${RUNNERS[@]}"; do kill -0 "$pid" 2>/dev/null && alive+=("$pid"); done
  RUNNERS=("${alive[@]}")
}
for run in $(seq "$RUNS"); do
  for name in "${names[@]}"; do
    prune_runners
    while [ ${#RUNNERS[@]} -ge "$PARALLEL" ]; do sleep 0.5; prune_runners; done
    run_one "$name" "$run" &
    RUNNERS+=($!)
  done
done
wait "${RUNNERS[@]}" 2>/dev/null
while prune_runners; [ ${#RUNNERS[@]} -gt 0 ]; do sleep 0.5; done

echo
printf '%-28s %-10s %s\n' test failures "slowest run"
total_failed=0
for name in "${names[@]}"; do
  failed=0 slowest=0
  for rc in "$RESULTS/$name".*.rc; do
    read -r status seconds <"$rc"
    [ "$status" = 0 ] || failed=$((failed + 1))
    [ "$seconds" -le "$slowest" ] || slowest=$seconds
  done
  total_failed=$((total_failed + failed))
  printf '%-28s %-10s %s s\n' "$name" "$failed/$RUNS" "$slowest"
done
[ $total_failed = 0 ]
