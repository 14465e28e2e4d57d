#pragma once

#include "platform/file_system.h"
#include "stats/run_totals.h"

namespace murel {

// Adds the counters of the BBSTAT??.BBS files to `totals`, then raises a
// zero call total and a zero user count to 1.
void scanNodeStats(FileSystem& fs, RunTotals& totals);

}  // namespace murel
