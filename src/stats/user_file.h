#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/settings.h"
#include "platform/file_system.h"
#include "stats/ranking.h"

namespace murel {

struct UserScan {
  RankingTables rankings;
  // Counted records plus one; the bulletin phase adds omitCount.
  std::uint32_t userCount = 0;
};

// One record as the period figures see it.
struct UserCounters {
  std::string_view name;  // as ranked: up to its NUL, at most 35 bytes
  std::uint32_t calls = 0;
  std::uint32_t uploadKb = 0;
  std::uint32_t downloadKb = 0;
  bool omitted = false;
};

// Is handed every record in file order, the omitted ones included, so that
// a record's position is the number of records handed before it.
class UserRecordSink {
 public:
  virtual ~UserRecordSink() = default;
  // Once, before the first record: the size of the file's records and how
  // many the file held when it was opened (a board may still change it).
  virtual void start(std::size_t recordBytes, std::uint64_t records) = 0;
  virtual void take(const UserCounters& user) = 0;
};

// Reads every record of USER.BBS from `userFile`, skips the omitted names
// and offers each counted user to the three ranking tables; `sink`, when
// given, sees every record in the same pass.
UserScan scanUserFile(InputFile& userFile, const Settings& settings,
                      UserRecordSink* sink = nullptr);

}  // namespace murel
