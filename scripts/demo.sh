#!/usr/bin/env bash
# Builds murel2 and runs it on the sample board in examples/board, in a
# scratch copy under build/demo so that the repository stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target murel2
scratch=build/demo
rm -rf "$scratch"
mkdir -p "$scratch"
cp -R examples/board/. "$scratch"/
# The history was last updated two days ago, so this run adds yesterday's line
# and draws the graphs.
touch -d '2 days ago' "$scratch/murel.nfo"
cd "$scratch"
../murel2 || exit $?
echo
echo "Bulletins written to $(pwd):"
ls -l
# Murel.TXT is CP437 with CR LF line ends; show it in the terminal's UTF-8.
if command -v iconv >/dev/null; then
  echo
  iconv -f CP437 -t UTF-8 Murel.TXT | tr -d '\r'
fi
