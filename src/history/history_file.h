#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/file_system.h"
#include "stats/run_totals.h"

namespace murel {

// One day of the graphs: label such as "Dec 04" and that day's figures.
struct GraphRow {
  std::string label;
  std::uint32_t calls = 0;
  std::uint32_t uploadKb = 0;
  std::uint32_t downloadKb = 0;
};

inline constexpr std::size_t kGraphDays = 14;
// Row 13 is the newest day.
using DailyRows = std::array<GraphRow, kGraphDays>;

struct HistoryUpdate {
  bool drawGraphs = false;
  // False when murel.nfo could not be appended to or rewritten (a full
  // disk, say); the message naming it has been printed, and the file still
  // holds whole lines only.
  bool written = true;
};

// Appends `runDate` and the totals to murel.nfo (unless it already changed
// on `today`), keeps its newest 15 lines and fills `dailyRows` with the
// last days' growth. `drawGraphs` is false, after any message, for a new or
// unreadable history or a single day. A history with an unreadable line is
// left untrimmed, so no line is lost.
HistoryUpdate updateHistory(FileSystem& fs,
                            const std::vector<DirEntry>& listing,
                            std::ostream& out, const Date& today,
                            const std::string& runDate, const RunTotals& totals,
                            DailyRows& dailyRows);

}  // namespace murel
