#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine, checks that the
# installed programs and man pages work on the sample board, removes it
# again and lets lintian look at it. Needs root (dpkg -i).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
(cd build && cpack >/dev/null)
version=$(sed -n 's/.*kVersion = "v\([0-9.]*\)".*/\1/p' src/config/version.h)
deb="build/murel2_${version}_amd64.deb"
echo "=== package $deb"
lintian --allow-root --fail-on error,warning "$deb"
dpkg -i "$deb" >/dev/null
trap 'dpkg -r murel2 >/dev/null' EXIT
/usr/bin/murel2 -? | grep -q "Usage: Murel/2"
/usr/bin/murel2 --version
man -w murel2
man -w murel2-view
board=$(mktemp -d)
cp -R examples/board/. "$board"/
cp /usr/share/doc/murel2/Murel.Cfg.sample "$board/Murel.Cfg"
(cd "$board" && /usr/bin/murel2 >/dev/null && /usr/bin/murel2-view --to html -o stats.html Murel.BBS)
for file in Murel.BBS Murel.TXT stats.html; do
  test -s "$board/$file" || { echo "missing $file"; exit 1; }
done
rm -rf "$board"
dpkg -r murel2 >/dev/null
trap - EXIT
test ! -e /usr/bin/murel2
echo "package installed, ran on the sample board and was removed"
