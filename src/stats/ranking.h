#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace murel {

// One printed row of a top-16 list.
struct ListEntry {
  std::string name;
  std::uint32_t value = 0;
};

inline constexpr std::size_t kListRows = 16;
using DisplayList = std::array<ListEntry, kListRows>;

struct DisplayLists {
  DisplayList uploads;
  DisplayList downloads;
  DisplayList calls;
};

// The three top-16 tables while the user file is read.
struct RankingTables {};

// The first 16 rows of each table, as the bulletins print them.
DisplayLists publishRankings(const RankingTables& tables);

}  // namespace murel
