#!/usr/bin/env bash
# Builds the benchmark in its own folder (build-bench, optimised with debug info, as the game is
# built) and runs it on SDL's dummy video driver: each result as the median of five repetitions,
# then a summary with every result as a multiple of the bare frame. Arguments go on to Google
# Benchmark, e.g. --benchmark_filter=heaviest or --benchmark_repetitions=9.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing
BENCH_BUILD=${VORREL_BENCH_BUILD_DIR:-$ROOT/build-bench}

cmake -S "$ROOT" -B "$BENCH_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORREL_BENCH=ON
cmake --build "$BENCH_BUILD" -j"$(nproc)" --target vorrel_bench
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$BENCH_BUILD/bench/vorrel_bench" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
