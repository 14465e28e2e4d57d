#!/usr/bin/env bash
# Builds everything and runs every test: warning-free g++ and clang builds, the same
# tests under AddressSanitizer and UBSan, and the format check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
for preset in default clang asan; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
cmake --build --preset default --target check-format
echo "All tests passed."
