#include "stats/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace murel {
namespace {

RankEntry entry(const std::string& name, std::uint16_t calls,
                std::uint32_t uploadKb, std::uint32_t downloadKb) {
  RankEntry e;
  std::copy_n(name.begin(), std::min(name.size(), kNameBytes - 1),
              e.name.begin());
  e.timesCalled = calls;
  e.uploadKb = uploadKb;
  e.downloadKb = downloadKb;
  return e;
}

DisplayLists rank(const std::vector<RankEntry>& users) {
  RankingTables tables;
  for (const RankEntry& user : users) {
    offerToAll(tables, user);
  }
  return publishRankings(tables);
}

using Rows = std::vector<std::pair<std::string, std::uint32_t>>;

// The leading rows of a list; every row after them must be empty.
void expectList(const Rows& expected, const DisplayList& list) {
  for (std::size_t row = 0; row < kListRows; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const auto want = row < expected.size()
                          ? expected[row]
                          : std::pair<std::string, std::uint32_t>{"", 0};
    EXPECT_EQ(want.first, list[row].name);
    EXPECT_EQ(want.second, list[row].value);
  }
}

TEST(Ranking, NoUserGivesSixteenEmptyRows) {
  const DisplayLists lists = rank({});
  expectList({}, lists.calls);
  expectList({}, lists.uploads);
  expectList({}, lists.downloads);
}

TEST(Ranking, LargerKeyFirstThenSmallerNameByteWise) {
  const DisplayLists lists = rank({
      entry("Bob", 7, 0x80000000u, 0),
      entry("Alice", 7, 0x7FFFFFFFu, 5),
      entry("alice", 9, 0, 5),
      entry("Carl", 65535, 1, 0),
      entry("", 3, 0, 0),
      entry("Dave", 0, 0, 0),
      entry("\x82te", 2, 0, 5),
      entry("Zed", 2, 0, 0),
  });
  // A zero key never shows: it ties with the empty starting entries and
  // loses on the name. An empty name with a real key is listed.
  expectList({{"Carl", 65535},
              {"alice", 9},
              {"Alice", 7},
              {"Bob", 7},
              {"", 3},
              {"Zed", 2},
              {"\x82te", 2}},
             lists.calls);
  expectList({{"Bob", 0x80000000u}, {"Alice", 0x7FFFFFFFu}, {"Carl", 1}},
             lists.uploads);
  expectList({{"Alice", 5}, {"alice", 5}, {"\x82te", 5}}, lists.downloads);
}

TEST(Ranking, TiesBeyondSixteenKeepTheFirstNamesAndDuplicatesBothCount) {
  std::vector<RankEntry> users;
  for (char letter = 'T'; letter >= 'A'; --letter) {
    users.push_back(entry(std::string(1, letter), 1, 50, 0));
  }
  users.push_back(entry("B", 1, 50, 0));
  Rows expected;
  for (const char* name : {"A", "B", "B", "C", "D", "E", "F", "G", "H", "I",
                           "J", "K", "L", "M", "N", "O"}) {
    expected.emplace_back(name, 50);
  }
  expectList(expected, rank(users).uploads);
}

// The plain way to keep a top 16: write the candidate into the 17th slot
// and sort all of them. Offering must always leave the same 16 rows.
TEST(Ranking, MatchesSortingAllSeventeenSlots) {
  std::mt19937 random(20261210);
  const char* names[] = {"", "A", "Ann", "ann", "Bo", "Bob", "bob", "Z"};
  for (int round = 0; round < 200; ++round) {
    RankTable plain{};
    RankingTables fast;
    const int users = static_cast<int>(random() % 60);
    for (int i = 0; i < users; ++i) {
      // Few distinct values, so that ties on key and name are common.
      const RankEntry candidate =
          entry(names[random() % 8], static_cast<std::uint16_t>(random() % 4),
                static_cast<std::uint32_t>(random() % 3) * 0x80000000u, 0);
      plain[kListRows] = candidate;
      std::sort(plain.begin(), plain.end(),
                [](const RankEntry& a, const RankEntry& b) {
                  return compareByUploads(a, b) < 0;
                });
      offerToAll(fast, candidate);
    }
    for (std::size_t slot = 0; slot < kListRows; ++slot) {
      ASSERT_STREQ(plain[slot].name.data(), fast.topUploads[slot].name.data())
          << "round " << round << " slot " << slot;
      ASSERT_EQ(plain[slot].uploadKb, fast.topUploads[slot].uploadKb)
          << "round " << round << " slot " << slot;
    }
  }
}

// Users who cannot rank are turned away before their names are copied:
// the test must agree with offering them, ties on the name above all.
TEST(Ranking, WouldTakeExactlyWhenOfferingChangesATable) {
  std::mt19937 random(20261213);
  const char* names[] = {"",   "A",   "Ann", "Anna", "ann",
                         "Bo", "Bob", "Z",   "\x8e", "A\x8e"};
  const auto rows = [](const RankingTables& tables) {
    std::vector<std::pair<std::string, std::uint32_t>> all;
    for (std::size_t slot = 0; slot < kListRows; ++slot) {
      all.emplace_back(tables.topCalls[slot].name.data(),
                       tables.topCalls[slot].timesCalled);
      all.emplace_back(tables.topUploads[slot].name.data(),
                       tables.topUploads[slot].uploadKb);
      all.emplace_back(tables.topDownloads[slot].name.data(),
                       tables.topDownloads[slot].downloadKb);
    }
    return all;
  };
  for (int round = 0; round < 100; ++round) {
    RankingTables tables;
    for (int i = 0; i < 80; ++i) {
      // Few distinct values, so that ties on key and name are common.
      const std::string name = names[random() % 10];
      const RankEntry candidate =
          entry(name, static_cast<std::uint16_t>(random() % 3),
                static_cast<std::uint32_t>(random() % 3),
                static_cast<std::uint32_t>(random() % 2) * 0xFFFFFFFFu);
      const bool would =
          tables.couldTake(candidate) &&
          tables.wouldTake(candidate.timesCalled, candidate.uploadKb,
                           candidate.downloadKb, name);
      const auto before = rows(tables);
      offerToAll(tables, candidate);
      ASSERT_EQ(before != rows(tables), would)
          << "round " << round << " user " << i << " '" << name << "'";
    }
  }
}

}  // namespace
}  // namespace murel
