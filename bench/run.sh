#!/usr/bin/env bash
# Times murel2 on generated boards of 10,000 and 1,000,000 users in both
# record layouts against `cat USER.BBS > /dev/null`, and reports peak memory.
# Builds a release murel2 in build-bench/. The boards (about 450 MB) are made
# twice: on the disk under build-bench/boards, where each run also pays for
# syncing its outputs, and in memory under /dev/shm when there is one, which
# shows the reading alone. Each board is also run with Weekly On and Monthly
# On beside the same run without them. Optional argument: timed runs per
# figure (15).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMUREL_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j 2 --target murel2 user_file_bench >/dev/null
bench=build-bench/bench/user_file_bench
echo "== boards on disk (build-bench/boards) =="
"$bench" build-bench/murel2 build-bench/boards "$runs"
if [ -d /dev/shm ]; then
  shm=$(mktemp -d /dev/shm/murel-bench.XXXXXX)
  trap 'rm -rf "$shm"' EXIT
  echo
  echo "== boards in memory ($shm) =="
  "$bench" build-bench/murel2 "$shm" "$runs"
fi
