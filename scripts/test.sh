#!/usr/bin/env bash
# Builds everything and runs every test: warning-free g++ and clang builds,
# the same tests under AddressSanitizer and UBSan and in an -O3 build (where
# GCC warns of things it does not at -O2), the format check, the Windows
# build under wine and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
for preset in default clang asan release; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
cmake --build --preset default --target check-format
# The Debian package: built, checked by lintian, installed, run, removed.
# dpkg -i needs root, which CI has.
if [ "$(id -u)" -eq 0 ]; then
  bash scripts/package_check.sh
else
  echo "Not root: the Debian package is not installed and checked here."
fi
# The Windows programs, cross-built and tested under wine.
bash scripts/test_windows.sh
# Every fuzz target for a bounded time: a minute each in CI, a short look
# on a developer's machine.
fuzz_seconds=10
if [ "${CI:-}" = true ]; then fuzz_seconds=60; fi
bash fuzz/run.sh "$fuzz_seconds"
echo "All tests passed."
