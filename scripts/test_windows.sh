#!/usr/bin/env bash
# The Windows part of the tests: murel2.exe and murel2-view.exe cross-built
# with MinGW-w64 (preset windows), checked to need only system DLLs, their
# tests run under wine, their files compared byte for byte with the Linux
# build's on the same boards and nights, and the zip package built and
# checked. Prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
start=$SECONDS
jobs=$(nproc)

# The Linux programs to compare with (already built by scripts/test.sh).
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target murel2 murel2-view make_board

cmake --preset windows
cmake --build --preset windows -j "$jobs"

# Nothing but Windows' own DLLs may be needed beside the programs.
for exe in build-windows/murel2.exe build-windows/src/view/murel2-view.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  echo "$exe needs:" $dlls
  for dll in $dlls; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | advapi32.dll | bcrypt.dll) ;;
      *) echo "$exe needs $dll, which a bare Windows does not have" >&2
         exit 1 ;;
    esac
  done
done

# One wine server for all the tests, its prefix made by the first start.
export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
build-windows/wine-run.sh cmd /c exit
ctest --preset windows -j "$jobs"
bash tests/windows/compare_builds.sh build build-windows

cmake --build --preset windows --target package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
zip=build-windows/murel2-$version-win64.zip
listing=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
expected="Murel.Cfg.sample README.TXT murel2-view.exe murel2.exe "
if [ "$listing" != "$expected" ]; then
  echo "$zip holds: $listing; expected: $expected" >&2
  exit 1
fi
unpacked=build-windows/package-check
rm -rf "$unpacked" && mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "../murel2-$version-win64.zip")
for text in README.TXT Murel.Cfg.sample; do
  if grep -q $'[^\r]$\|^$' "$unpacked/$text"; then
    echo "$zip: $text has lines that do not end in CR LF" >&2
    exit 1
  fi
done
grep -q 'IF ERRORLEVEL 1' "$unpacked/README.TXT"
echo "Package: $zip"
echo "Windows build, tests under wine, comparison and package took" \
     "$((SECONDS - start)) seconds."
