#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to the whole test suite:
#   1. g++ build, warnings as errors, every test (unit, dummy-driver runs, end-to-end under Xvfb);
#   2. the unit suite again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. clang++ build of everything (game, tests, tools, benchmark), warnings as errors, with the
#      fuzzers, each run for a short fixed time;
#   4. the browser build (scripts/web.sh), played in headless chromium (tests/web/browser_test.py),
#      its storage attacked from outside (tests/web/storage_test.py), its download broken and
#      served under a strict Content-Security-Policy (tests/web/download_test.py);
#   5. the downloads (scripts/release_test.sh): the Linux tarball, the .deb and the browser zip,
#      each played from outside as a player gets it.
# Every stage says how long it took.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
STAGE="" STAGE_START=$SECONDS
# Ends the stage that runs (with its time) and starts the next one, if named.
stage() {  # [name]
  [ -z "$STAGE" ] || echo "== $STAGE: $(( SECONDS - STAGE_START )) s"
  STAGE=${1:-} STAGE_START=$SECONDS
  [ -z "$STAGE" ] || echo "== $STAGE"
}
stage "set-up"
install_missing
JOBS=$(nproc)

stage "g++ build and tests"
configure_and_build -DVORREL_WERROR=ON
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS")

stage "sanitizer build and tests"
ASAN_BUILD=$ROOT/build-sanitize
cmake -S "$ROOT" -B "$ASAN_BUILD" $(cache_options) -DCMAKE_BUILD_TYPE=Debug -DVORREL_SANITIZE=ON -DVORREL_WERROR=ON -DVORREL_BENCH=OFF
cmake --build "$ASAN_BUILD" -j"$JOBS"
# Leak checks cover our code; fontconfig's lifetime cache is suppressed. The real executable under
# X11 (the shell tests) also loads X and D-Bus libraries whose leaks are not ours, so those runs
# check everything but leaks.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd "$ASAN_BUILD" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0 \
  ctest --output-on-failure -j"$JOBS" -LE shell)
(cd "$ASAN_BUILD" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  ctest --output-on-failure -j"$JOBS" -L shell -E '^e2e')

if [ -f "$ROOT/fuzz/CMakeLists.txt" ]; then
  stage "clang++ build of everything, and the fuzzers"
  FUZZ_BUILD=$ROOT/build-fuzz
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" $(cache_options) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORREL_FUZZ=ON -DVORREL_WERROR=ON -DVORREL_TESTS=ON -DVORREL_BENCH=ON
  cmake --build "$FUZZ_BUILD" -j"$JOBS"
  bash "$ROOT/fuzz/run.sh" "$FUZZ_BUILD" "${VORREL_FUZZ_SECONDS:-30}"
fi
stage "browser build and test"
bash "$ROOT/scripts/web.sh"
# Debian's interpreter: python3-websocket is installed for it, whichever python3 is first on PATH.
/usr/bin/python3 "$ROOT/tests/web/browser_test.py" "${VORREL_WEB_BUILD_DIR:-$ROOT/build-web}/site"
# ... and in a frame of another origin's page, as hosts of browser games show it.
/usr/bin/python3 "$ROOT/tests/web/iframe_test.py" "${VORREL_WEB_BUILD_DIR:-$ROOT/build-web}/site"
/usr/bin/python3 "$ROOT/tests/web/storage_test.py" "${VORREL_WEB_BUILD_DIR:-$ROOT/build-web}/site"
# Played by touch on an emulated phone, and with a stand-in gamepad.
/usr/bin/python3 "$ROOT/tests/web/touch_and_pad_test.py" "${VORREL_WEB_BUILD_DIR:-$ROOT/build-web}/site"
/usr/bin/python3 "$ROOT/tests/web/download_test.py" "${VORREL_WEB_BUILD_DIR:-$ROOT/build-web}/site"
stage "downloads, each played from outside"
bash "$ROOT/scripts/release_test.sh"
stage "Windows build, its tests under wine, and the zip played"
bash "$ROOT/scripts/windows_stage.sh"
stage
echo "== all tests passed"
