#pragma once

#include <ostream>
#include <string>

#include "bulletin/layout.h"
#include "config/settings.h"
#include "history/history_file.h"
#include "platform/date.h"
#include "platform/file_system.h"
#include "stats/ranking.h"
#include "stats/run_totals.h"

namespace murel {

// Everything one run works on, owned by the driver and handed to each phase
// piece by piece.
struct RunContext {
  RunContext(FileSystem& fileSystem, std::ostream& output, std::ostream& errors,
             Date date)
      : fs(fileSystem), out(output), err(errors), today(date) {}

  FileSystem& fs;
  std::ostream& out;          // progress and error lines (standard output)
  std::ostream& err;          // the closing lines (standard error)
  Date today;                 // read once from the clock, in main()
  std::string programPath;    // argument 0
  std::string executableDir;  // where the running program lives
  std::string runDate;        // YYYYMMDD: the day the figures belong to
  Settings settings;
  DisplayLists lists;
  RunTotals totals;
  Bulletins bulletins;
  DailyRows dailyRows{};
};

}  // namespace murel
