#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "stats/run_totals.h"

namespace murel {

// The node statistics files in `listing`, in the order they are summed:
// regular files (or links to one) named BBSTAT, two characters, .BBS in any
// ASCII case, ordered by their names in upper case so that every file
// system gives the same order.
std::vector<std::string> selectNodeFiles(const std::vector<DirEntry>& listing);

// Adds the counters of the BBSTAT??.BBS files to `totals`, then raises a
// zero call total and a zero user count to 1.
void scanNodeStats(FileSystem& fs, const std::vector<DirEntry>& listing,
                   RunTotals& totals);

}  // namespace murel
