#include "stats/node_stats.h"

namespace murel {

void scanNodeStats(FileSystem&, RunTotals& totals) {
  if (totals.calls == 0) {
    totals.calls = 1;
  }
  if (totals.userCount == 0) {
    totals.userCount = 1;
  }
}

}  // namespace murel
