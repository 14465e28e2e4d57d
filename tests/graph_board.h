#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/date.h"
#include "scratch_dir.h"

// A board set up for a nightly run with graphing on, as the reliability
// tests use it: a day after yesterday's run, with yesterday's outputs.
namespace murel::testing {

// The day of the run; the real clock never shows it, so the history always
// takes a new line.
inline constexpr Date kGraphBoardToday{2031, 6, 15};

// The files a run may change.
inline const std::vector<std::string> kRunOutputs = {"Murel.BBS", "Murel.TXT",
                                                     "Graphs.BBS", "murel.nfo"};

// Writes USER.BBS (40 users), two node files, a Murel.Cfg with graphing,
// GraphOut Graphs.BBS and OnExit MENU, a full 15-line history and
// yesterday's bulletins into `dir`.
void writeGraphBoard(const ScratchDir& dir);

// Copies every regular file of `from` into `to`.
void copyBoard(const ScratchDir& from, const ScratchDir& to);

// The content of each named file, nullopt for a missing one.
using Snapshot = std::map<std::string, std::optional<std::string>>;
Snapshot snapshot(const ScratchDir& dir,
                  const std::vector<std::string>& names = kRunOutputs);

// The names of the files in `dir` that a finished or failed run must not
// leave: temporary files of the outputs and of the history.
std::vector<std::string> leftoverTemporaries(const ScratchDir& dir);

// Whether `text` is a history file of whole lines only: each a date and
// three numbers in the written layout, CR LF at the end.
bool isWholeHistory(const std::string& text);

}  // namespace murel::testing
