#!/usr/bin/env bash
# Builds murel2 and runs it on the sample board in examples/board, in a
# scratch copy under build/demo so that the repository stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what the two programs need: no test framework, no browser.
bash scripts/deps.sh --demo
cmake -S . -B build/demo-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build/demo-build -j "$(nproc)" --target murel2 murel2-view
scratch=build/demo
rm -rf "$scratch"
mkdir -p "$scratch"
cp -R examples/board/. "$scratch"/
# The sample history's fifteen lines are re-dated to end two days ago, and
# the file was last changed then, so this run adds yesterday's line and the
# graphs show the last fourteen days without a gap, whatever today is.
lines=$(wc -l <"$scratch/murel.nfo")
n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf '%s%s\n' "$(date -d "$((lines - n + 2)) days ago" +%Y%m%d)" \
    "${line:8}"
done <"$scratch/murel.nfo" >"$scratch/murel.nfo.new"
mv "$scratch/murel.nfo.new" "$scratch/murel.nfo"
touch -d '2 days ago' "$scratch/murel.nfo"
cd "$scratch"
../demo-build/murel2 || exit $?
echo
echo "Bulletins written to $(pwd):"
ls -l
# Show tonight's colour bulletin and graphs as a caller would see them,
# converted from CP437 and AVATAR/0 for this terminal.
echo
../demo-build/src/view/murel2-view --to terminal Murel.BBS
if [ -f MurelGr.BBS ]; then
  ../demo-build/src/view/murel2-view --to terminal MurelGr.BBS
fi
# With Weekly On the same bulletin for this week so far: the sample's
# snapshots are of a week long past, so tonight begins a new one counted
# from them.
if [ -f MurelWk.BBS ]; then
  ../demo-build/src/view/murel2-view --to terminal MurelWk.BBS
fi
