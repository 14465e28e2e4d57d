#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

inline constexpr std::size_t kNameBytes = 36;  // 35 characters and a NUL
inline constexpr std::size_t kRankSlots = kListRows + 1;

// One user's figures. An all-zero entry (empty name) is a real competitor:
// every table starts full of them.
struct RankEntry {
  std::array<char, kNameBytes> name{};  // NUL-terminated
  std::uint16_t timesCalled = 0;
  std::uint32_t uploadKb = 0;
  std::uint32_t downloadKb = 0;
};

// Slots 0-15 hold the ranking, best first; slot 16 holds whichever entry
// the last insertion pushed out.
using RankTable = std::array<RankEntry, kRankSlots>;

// Negative when `a` ranks before `b`: the larger key first, then the name
// that is smaller byte-wise (unsigned); zero only for equal key and name.
int compareByCalls(const RankEntry& a, const RankEntry& b);
int compareByUploads(const RankEntry& a, const RankEntry& b);
int compareByDownloads(const RankEntry& a, const RankEntry& b);

// The three top-16 tables while the user file is read.
struct RankingTables {
  RankTable topCalls{};
  RankTable topUploads{};
  RankTable topDownloads{};

  // False when every key of `candidate` is below the 16th entry's in its
  // table, so no table can take it whatever its name: a cheap test to run
  // before the name is copied.
  // A key of 0 never ranks: it ties at best with the empty entries the
  // tables start with, and the empty name ranks first. The three tests are
  // joined without branches: whether a user's key is 0 is a coin toss on a
  // real board, which a branch would guess wrong half the time.
  bool couldTake(std::uint16_t timesCalled, std::uint32_t uploadKb,
                 std::uint32_t downloadKb) const {
    return couldTake(floors(), timesCalled, uploadKb, downloadKb);
  }
  // The least key each table could still take: what couldTake() tests
  // against, for a scan to keep at hand while nothing is offered.
  struct Floors {
    std::uint32_t calls = 1;
    std::uint32_t uploadKb = 1;
    std::uint32_t downloadKb = 1;
  };
  Floors floors() const {
    constexpr std::size_t kLast = kListRows - 1;
    return {std::max<std::uint32_t>(topCalls[kLast].timesCalled, 1),
            std::max<std::uint32_t>(topUploads[kLast].uploadKb, 1),
            std::max<std::uint32_t>(topDownloads[kLast].downloadKb, 1)};
  }
  static bool couldTake(const Floors& floors, std::uint16_t timesCalled,
                        std::uint32_t uploadKb, std::uint32_t downloadKb) {
    return ((timesCalled >= floors.calls ? 1u : 0u) |
            (uploadKb >= floors.uploadKb ? 1u : 0u) |
            (downloadKb >= floors.downloadKb ? 1u : 0u)) != 0;
  }
  bool couldTake(const RankEntry& candidate) const {
    return couldTake(candidate.timesCalled, candidate.uploadKb,
                     candidate.downloadKb);
  }
  // Whether some table takes the candidate named `name` (up to its NUL),
  // its name deciding a tie with the 16th entry: run after couldTake(),
  // before the name is copied. In a week or a month many users tie at the
  // 16th place with a call or two, and nearly all of them lose on the name.
  bool wouldTake(std::uint16_t timesCalled, std::uint32_t uploadKb,
                 std::uint32_t downloadKb, std::string_view name) const;
};

// Offers `candidate` to the calls, uploads and downloads tables, leaving
// each as sorting its 16 ranked entries together with `candidate` would: a
// candidate that does not rank before slot 15 is turned away by one
// comparison, a better one is inserted in its place.
void offerToAll(RankingTables& tables, const RankEntry& candidate);

// The first 16 rows of each table, as the bulletins print them.
DisplayLists publishRankings(const RankingTables& tables);

}  // namespace murel
