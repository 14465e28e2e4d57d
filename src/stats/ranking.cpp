#include "stats/ranking.h"

#include <algorithm>
#include <cstring>

namespace murel {

namespace {

template <typename Key>
int compareOn(Key a, Key b, const RankEntry& entryA, const RankEntry& entryB) {
  if (a != b) {
    return a > b ? -1 : 1;
  }
  // strcmp compares as unsigned char, so CP437 letters rank after ASCII.
  // Ties are common on a big board, and most names differ in their first
  // byte: that one is compared here, without the call.
  const auto firstA = static_cast<unsigned char>(entryA.name[0]);
  const auto firstB = static_cast<unsigned char>(entryB.name[0]);
  if (firstA != firstB) {
    return firstA < firstB ? -1 : 1;
  }
  return std::strcmp(entryA.name.data(), entryB.name.data());
}

template <typename Compare>
void offer(RankTable& table, const RankEntry& candidate, Compare compare) {
  constexpr std::size_t kLast = kListRows - 1;
  if (compare(candidate, table[kLast]) >= 0) {
    return;
  }
  std::size_t slot = kLast;
  while (slot > 0 && compare(candidate, table[slot - 1]) < 0) {
    --slot;
  }
  std::move_backward(table.begin() + static_cast<std::ptrdiff_t>(slot),
                     table.begin() + kLast + 1, table.begin() + kLast + 2);
  table[slot] = candidate;
}

void publish(const RankTable& table, DisplayList& list,
             std::uint32_t (*key)(const RankEntry&)) {
  for (std::size_t row = 0; row < kListRows; ++row) {
    list[row].name = table[row].name.data();
    list[row].value = key(table[row]);
  }
}

}  // namespace

int compareByCalls(const RankEntry& a, const RankEntry& b) {
  return compareOn(a.timesCalled, b.timesCalled, a, b);
}

int compareByUploads(const RankEntry& a, const RankEntry& b) {
  return compareOn(a.uploadKb, b.uploadKb, a, b);
}

int compareByDownloads(const RankEntry& a, const RankEntry& b) {
  return compareOn(a.downloadKb, b.downloadKb, a, b);
}

bool RankingTables::wouldTake(std::uint16_t timesCalled, std::uint32_t uploadKb,
                              std::uint32_t downloadKb,
                              std::string_view name) const {
  constexpr std::size_t kLast = kListRows - 1;
  // The order of compareOn(): the larger key first, then the name that is
  // smaller as strcmp() sees it.
  const auto before = [name](auto key, auto lastKey, const RankEntry& last) {
    if (key == 0 || key != lastKey) {
      return key > lastKey;
    }
    for (std::size_t i = 0;; ++i) {
      const auto mine =
          i < name.size() ? static_cast<unsigned char>(name[i]) : 0u;
      const auto theirs = static_cast<unsigned char>(last.name[i]);
      if (mine != theirs || mine == 0) {
        return mine < theirs;
      }
    }
  };
  return before(timesCalled, topCalls[kLast].timesCalled, topCalls[kLast]) ||
         before(uploadKb, topUploads[kLast].uploadKb, topUploads[kLast]) ||
         before(downloadKb, topDownloads[kLast].downloadKb,
                topDownloads[kLast]);
}

void offerToAll(RankingTables& tables, const RankEntry& candidate) {
  // Lambdas rather than pointers, so each comparison can be inlined: this
  // runs three times for every user on the board. A key of 0 is not
  // offered: it cannot beat the empty entries a table starts with, and
  // most users have one in some table.
  if (candidate.timesCalled != 0) {
    offer(tables.topCalls, candidate,
          [](const RankEntry& a, const RankEntry& b) {
            return compareByCalls(a, b);
          });
  }
  if (candidate.uploadKb != 0) {
    offer(tables.topUploads, candidate,
          [](const RankEntry& a, const RankEntry& b) {
            return compareByUploads(a, b);
          });
  }
  if (candidate.downloadKb != 0) {
    offer(tables.topDownloads, candidate,
          [](const RankEntry& a, const RankEntry& b) {
            return compareByDownloads(a, b);
          });
  }
}

DisplayLists publishRankings(const RankingTables& tables) {
  DisplayLists lists;
  publish(tables.topUploads, lists.uploads,
          [](const RankEntry& e) { return e.uploadKb; });
  publish(tables.topDownloads, lists.downloads,
          [](const RankEntry& e) { return e.downloadKb; });
  publish(tables.topCalls, lists.calls, [](const RankEntry& e) {
    return static_cast<std::uint32_t>(e.timesCalled);
  });
  return lists;
}

}  // namespace murel
