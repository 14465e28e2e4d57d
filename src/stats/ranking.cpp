#include "stats/ranking.h"

namespace murel {

DisplayLists publishRankings(const RankingTables&) {
  return {};
}

}  // namespace murel
