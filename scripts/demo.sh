#!/usr/bin/env bash
# Builds murel2 and runs it on the sample board in examples/board, in a
# scratch copy under build/demo so that the repository stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target murel2 murel2-view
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
# Show tonight's colour bulletin and graphs as a caller would see them,
# converted from CP437 and AVATAR/0 for this terminal.
echo
../src/view/murel2-view --to terminal Murel.BBS
if [ -f MurelGr.BBS ]; then
  ../src/view/murel2-view --to terminal MurelGr.BBS
fi
