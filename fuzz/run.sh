#!/usr/bin/env bash
# Runs every fuzzer of a build for a fixed time on its seed corpus; any crash, hang or
# sanitizer report fails.   run.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1; seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
found=0
for fuzzer in "$build"/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  found=1
  name=$(basename "$fuzzer" _fuzz)
  work=$(mktemp -d)
  artifacts="$build/fuzz-artifacts/$name"; mkdir -p "$artifacts"
  [ -d "$here/corpus/$name" ] && cp -r "$here/corpus/$name/." "$work/"
  echo "fuzzing $name for ${seconds}s"
  set +e
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" > "$artifacts/log.txt" 2>&1
  rc=$?
  set -e
  tail -n 15 "$artifacts/log.txt"
  rm -rf "$work"
  [ "$rc" -eq 0 ] || { echo "fuzzer $name failed ($rc)" >&2; exit 1; }
done
[ $found -eq 1 ] || { echo "no fuzzers in $build/fuzz" >&2; exit 1; }
