#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when they
# are missing.
set -euo pipefail
# Usage: deps.sh [--demo]; --demo installs only what building the two
# programs needs.
needed=(cmake ninja-build g++)
if [ "${1:-}" != --demo ]; then
needed+=(clang libgtest-dev faketime clang-format libclang-rt-14-dev)
# The Debian package is built, checked and installed in CI.
needed+=(dpkg-dev lintian man-db)
# The JsonOut file is checked against its schema by an independent validator.
needed+=(python3-jsonschema)
# murel2-view's HTML page is checked in a real browser, with two different
# monospace fonts, its screenshots decoded with libpng.
needed+=(chromium fonts-dejavu-core fonts-liberation libpng-dev)
fi
missing=()
for pkg in "${needed[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi
# The Windows build: the MinGW-w64 cross compiler, GoogleTest's sources to
# build with it, and wine to run the programs and their tests, without the
# desktop libraries (sound, 3D, fonts) that wine recommends.
windows_missing=()
for pkg in g++-mingw-w64-x86-64-posix googletest wine wine64; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    windows_missing+=("$pkg")
  fi
done
if [ ${#windows_missing[@]} -gt 0 ]; then
  echo "Installing: ${windows_missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y \
    --no-install-recommends "${windows_missing[@]}"
fi
