#!/usr/bin/env bash
# Runs the Linux murel2 and the Windows murel2.exe (under wine) on identical
# copies of the same boards, with the same dates, and compares every file
# they leave, byte for byte: the sample board and the graph case over
# several nights of history, and the board of each golden bulletin case,
# whose expected files both builds must leave. murel2-view and
# murel2-view.exe then convert the results, to standard output and to
# files, and those are compared too. Console output must match once the
# Windows build's CR LF line ends are made LF. Any difference fails the
# script with the bytes around it.
#
#   tests/windows/compare_builds.sh [linux build dir] [windows build dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_build=$(realpath "${1:-build}")
windows_build=$(realpath "${2:-build-windows}")
work=$windows_build/compare
wine_run=$windows_build/wine-run.sh
for needed in "$linux_build/murel2" "$linux_build/src/view/murel2-view" \
              "$windows_build/murel2.exe" \
              "$windows_build/src/view/murel2-view.exe" "$wine_run"; do
  if [ ! -x "$needed" ]; then
    echo "compare_builds: $needed is missing: build both presets first" >&2
    exit 1
  fi
done
rm -rf "$work"
mkdir -p "$work"

# File times stay real, as in the tests; wine's own timeouts need a clock
# that is not shifted, or its server and its programs disagree on them.
export NO_FAKE_STAT=1 FAKETIME_DONT_FAKE_MONOTONIC=1
# wine's server and its background programs are started once, before any
# faked clock, and stay up until the end.
export WINEPREFIX=$windows_build/wine WINEDEBUG=-all
wineserver -p </dev/null >/dev/null 2>&1 || true  # unless one runs already
"$wine_run" cmd /c exit
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

checks=0

fail() {
  echo "compare_builds: FAILED: $*" >&2
  exit 1
}

# Prints where two files first differ, with the bytes around it on both
# sides, and fails. The sides are Linux's and Windows' unless named.
show_difference() {
  local what=$1 one=$2 two=$3 first=${4:-Linux} second=${5:-Windows}
  local byte start
  byte=$(cmp "$one" "$two" 2>&1 | sed -n 's/.* byte \([0-9]*\).*/\1/p' ||
         true)
  byte=${byte:-1}
  start=$(( byte > 17 ? byte - 17 : 0 ))
  {
    echo "$what differs at byte $byte ($first: $(stat -c %s "$one") bytes," \
         "$second: $(stat -c %s "$two") bytes)"
    echo "$first:"
    od -A d -t x1z -j "$start" -N 48 "$one"
    echo "$second:"
    od -A d -t x1z -j "$start" -N 48 "$two"
  } >&2
  fail "$what"
}

# same_file label file file [first side's name] [second side's name]
same_file() {
  checks=$((checks + 1))
  cmp -s "$2" "$3" || show_difference "$@"
}

# Both board copies hold the same names, each with the same bytes.
same_directory() {
  local label=$1 linux=$2 windows=$3 name
  if [ "$(ls -A "$linux")" != "$(ls -A "$windows")" ]; then
    echo "Linux:   $(ls -A "$linux" | tr '\n' ' ')" >&2
    echo "Windows: $(ls -A "$windows" | tr '\n' ' ')" >&2
    fail "$label: the two runs left different files"
  fi
  for name in $(ls -A "$linux"); do
    same_file "$label: $name" "$linux/$name" "$windows/$name"
  done
}

# The Windows console ends its lines in CR LF and nothing else differs.
same_console() {
  local label=$1 linux=$2 windows=$3
  if grep -q $'[^\r]$' "$windows" 2>/dev/null ||
     grep -q $'^$' "$windows" 2>/dev/null; then
    fail "$label: a console line of murel2.exe does not end in CR LF"
  fi
  tr -d '\r' <"$windows" >"$windows.lf"
  same_file "$label (console, CR LF made LF)" "$linux" "$windows.lf"
}

# Runs both builds of murel2 on the night of $2 in their own copy of the
# board $1, then compares exit codes, console and files; the exit code is
# kept in last_exit_code.
run_night() {
  local board=$1 date=$2 label="$1 on $2" rc_linux=0 rc_windows=0
  shift 2
  (cd "$work/$board/linux" &&
     faketime "$date 12:00:00" "$linux_build/murel2" "$@") \
    >"$work/$board.out.linux" 2>"$work/$board.err.linux" || rc_linux=$?
  (cd "$work/$board/windows" &&
     faketime "$date 12:00:00" "$wine_run" "$windows_build/murel2.exe" "$@") \
    >"$work/$board.out.windows" 2>"$work/$board.err.windows" || rc_windows=$?
  [ "$rc_linux" = "$rc_windows" ] ||
    fail "$label: exit code $rc_linux on Linux, $rc_windows on Windows"
  last_exit_code=$rc_linux
  same_console "$label" "$work/$board.out.linux" "$work/$board.out.windows"
  same_console "$label, standard error" "$work/$board.err.linux" \
    "$work/$board.err.windows"
  same_directory "$label" "$work/$board/linux" "$work/$board/windows"
}

# Converts each colour file of the board with both builds of murel2-view,
# in every format, to standard output and to a file.
convert_colour_files() {
  local board=$1 file format side out
  for file in "$work/$board/linux"/*; do
    file=$(basename "$file")
    case "${file^^}" in
      MUREL.BBS | MURELGR.BBS | GRAPHS.BBS) ;;
      *) continue ;;
    esac
    for format in terminal ansi html; do
      out=$work/view/$board-$file-$format
      mkdir -p "$out"
      (cd "$work/$board/linux" &&
         "$linux_build/src/view/murel2-view" --to "$format" "$file" \
           >"$out/stdout.linux" &&
         "$linux_build/src/view/murel2-view" --to "$format" \
           -o "$out/file.linux" "$file")
      (cd "$work/$board/windows" &&
         "$wine_run" "$windows_build/src/view/murel2-view.exe" \
           --to "$format" "$file" >"$out/stdout.windows" &&
         "$wine_run" "$windows_build/src/view/murel2-view.exe" \
           --to "$format" -o "Z:$out/file.windows" "$file")
      same_file "murel2-view --to $format $board/$file (standard output)" \
        "$out/stdout.linux" "$out/stdout.windows"
      same_file "murel2-view --to $format -o $board/$file" \
        "$out/file.linux" "$out/file.windows"
    done
  done
}

new_board() {
  local board=$1
  shift
  mkdir -p "$work/$board/linux" "$work/$board/windows"
  for side in linux windows; do
    cp -R "$@" "$work/$board/$side/"
  done
}

# Sets the history's last change to noon of a night on both sides, so that
# the next run on that night finds it already written.
history_written_on() {
  touch -d "$2 12:00:00" "$work/$1/linux/murel.nfo" "$work/$1/windows/murel.nfo"
}

# --- The sample board: graphs, GraphOut, a history over several nights,
# a night left out, a second run the same night, a new month.
new_board sample examples/board/.
for night in 2026-12-08 2026-12-09 2026-12-10 2026-12-12; do
  run_night sample "$night"
done
history_written_on sample 2026-12-12
run_night sample 2026-12-12
run_night sample 2027-01-15
convert_colour_files sample

# --- The graph case's configuration and history on the sample board's
# users and nodes.
new_board graphs tests/graph_golden/input/. examples/board/USER.BBS \
  examples/board/BBSTAT0*.BBS
for night in 2026-12-01 2026-12-02 2026-12-03; do
  run_night graphs "$night"
done
convert_colour_files graphs

# --- The board of each golden bulletin case, on the day its expected files
# were derived for: both builds must leave those files, print that console
# and end with that exit code. The golden test itself starts murel2 with
# fork and faketime, so only the Linux test binary holds it.
for case_dir in tests/golden/bulletins/*/; do
  case_name=$(basename "$case_dir")
  board=golden-$case_name
  new_board "$board" "$case_dir/input/."
  run_night "$board" 2026-12-10
  expected=$case_dir/expected
  [ "$last_exit_code" = "$(cat "$expected/exit_code")" ] ||
    fail "golden $case_name: exit code $last_exit_code"
  for side in linux windows; do
    for name in Murel.BBS Murel.TXT; do
      same_file "golden $case_name: $name" "$expected/$name" \
        "$work/$board/$side/$name" expected "$side"
    done
  done
  same_file "golden $case_name: console" "$expected/stdout" \
    "$work/$board.out.linux" expected linux
  same_file "golden $case_name: standard error" "$expected/stderr" \
    "$work/$board.err.linux" expected linux
  convert_colour_files "$board"
done

# --- A configuration found beside the program: each build started by its
# full name from a directory of its own, in a board without Murel.Cfg.
mkdir -p "$work/program/linux" "$work/program/windows"
cp "$linux_build/murel2" "$work/program/linux/murel2"
cp "$windows_build/murel2.exe" "$work/program/windows/MUREL2.EXE"
for side in linux windows; do
  printf 'OnExit BESIDE\r\nUserName1 = Found beside the program\r\n' \
    >"$work/program/$side/Murel.Cfg"
done
new_board beside examples/board/USER.BBS examples/board/BBSTAT0*.BBS
(cd "$work/beside/linux" &&
   faketime '2026-12-10 12:00:00' "$work/program/linux/murel2" >/dev/null 2>&1)
windows_program="Z:$(echo "$work/program/windows/MUREL2.EXE" | tr / '\\')"
(cd "$work/beside/windows" &&
   faketime '2026-12-10 12:00:00' "$wine_run" "$windows_program" >/dev/null 2>&1)
grep -q BESIDE "$work/beside/windows/Murel.BBS" ||
  fail "murel2.exe started as $windows_program did not read its Murel.Cfg"
same_directory "a configuration beside the program" "$work/beside/linux" \
  "$work/beside/windows"

echo "compare_builds: $checks files compared, all identical"
