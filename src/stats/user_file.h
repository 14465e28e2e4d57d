#pragma once

#include <cstdint>

#include "config/settings.h"
#include "platform/file_system.h"
#include "stats/ranking.h"

namespace murel {

struct UserScan {
  RankingTables rankings;
  // Counted records plus one; the bulletin phase adds omitCount.
  std::uint32_t userCount = 0;
};

// Reads every record of USER.BBS from `userFile`, skips the omitted names
// and offers each counted user to the three ranking tables.
UserScan scanUserFile(InputFile& userFile, const Settings& settings);

}  // namespace murel
