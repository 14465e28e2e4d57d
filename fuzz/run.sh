#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 10) from its
# seed corpus; fails on the first crash, leak, hang or sanitizer report.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(config user_file node_stats history run view snapshot)
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2
work=build-fuzz/work
mkdir -p "$work/artifacts"
declare -A maxLen=([config]=2048 [user_file]=8192 [node_stats]=256
                   [history]=4096 [run]=12288 [view]=16384 [snapshot]=8192)
status=0
for target in "${targets[@]}"; do
  corpus="$work/corpus/$target"
  mkdir -p "$corpus"
  log="$work/$target.log"
  echo "=== fuzzing $target for ${seconds}s"
  # The work corpus grows across runs on one machine; the seeds in the
  # repository are only its starting point.
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "build-fuzz/fuzz/${target}_fuzzer" "$corpus" "fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="${maxLen[$target]}" -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/$target-" >"$log" 2>&1; then
    echo "FAILED: $target; the input is under $work/artifacts, the log is $log:"
    tail -n 40 "$log"
    status=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$target: ${runs:-?} executions, no crash"
done
exit $status
