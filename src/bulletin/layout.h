#pragma once

#include <string>

#include "config/settings.h"
#include "stats/ranking.h"
#include "stats/run_totals.h"

namespace murel {

// Both bulletins as built so far. `plain` holds "\n" line ends; it becomes
// CR LF text when the file is written.
struct Bulletins {
  std::string color;
  std::string plain;
};

// Writes both sections of the colour and the plain bulletin from the lists
// and the finished totals.
Bulletins writeBulletins(const Settings& settings, const DisplayLists& lists,
                         const RunTotals& totals);

}  // namespace murel
