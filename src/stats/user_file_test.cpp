#include "stats/user_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "board_files.h"
#include "platform/memory_input.h"

namespace murel {
namespace {

using testing::userRecord;

UserScan scan(const std::string& bytes, const Settings& settings = {}) {
  MemoryInput file(bytes);
  return scanUserFile(file, settings);
}

Settings omitting(std::initializer_list<const char*> names) {
  Settings settings;
  for (const char* name : names) {
    settings.omitList[static_cast<std::size_t>(settings.omitCount++)] = name;
  }
  return settings;
}

// Hands out a file in pieces of at most `piece` bytes, as a pipe or a slow
// disk might; only the final read comes back empty.
class TrickleInput : public InputFile {
 public:
  TrickleInput(std::string bytes, std::size_t piece)
      : bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size && pos_ < bytes_.size()) {
      const std::size_t count =
          std::min({size - done, piece_, bytes_.size() - pos_});
      bytes_.copy(buffer + done, count, pos_);
      pos_ += count;
      done += count;
    }
    return done;
  }
  bool seek(std::uint64_t) override { return false; }
  std::uint64_t size() const override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

// Each counter is read at its full width in either layout: both users'
// places and figures in all three lists.
TEST(UserFile, ReadsTheCountersOfEitherLayout) {
  // The size code comes from the first record alone: the second record's
  // byte 161 says 0, yet it is read as a long-counter record.
  std::string longRecords = userRecord("Ann", 3, 0x80000001u, 7) +
                            userRecord("Bob", 65535, 2, 0xFFFFFFFFu);
  longRecords[240 + 161] = '\0';
  struct Place {
    const char* name;
    std::uint32_t value;
  };
  const struct {
    const char* layout;
    std::string bytes;
    Place calls[2];
    Place uploads[2];
    Place downloads[2];
  } cases[] = {
      {"long counters",
       longRecords,
       {{"Bob", 65535}, {"Ann", 3}},
       {{"Ann", 0x80000001u}, {"Bob", 2}},
       {{"Bob", 0xFFFFFFFFu}, {"Ann", 7}}},
      {"short counters",
       userRecord("Cy", 4, 0xFFFF, 9, 0) + userRecord("Di", 5, 8, 0x8000, 0),
       {{"Di", 5}, {"Cy", 4}},
       {{"Cy", 0xFFFF}, {"Di", 8}},
       {{"Di", 0x8000}, {"Cy", 9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const UserScan result = scan(c.bytes);
    EXPECT_EQ(3u, result.userCount);
    const DisplayLists lists = publishRankings(result.rankings);
    for (std::size_t row = 0; row < 2; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(c.calls[row].name, lists.calls[row].name);
      EXPECT_EQ(c.calls[row].value, lists.calls[row].value);
      EXPECT_EQ(c.uploads[row].name, lists.uploads[row].name);
      EXPECT_EQ(c.uploads[row].value, lists.uploads[row].value);
      EXPECT_EQ(c.downloads[row].name, lists.downloads[row].name);
      EXPECT_EQ(c.downloads[row].value, lists.downloads[row].value);
    }
  }
}

TEST(UserFile, OnlyWholeRecordsCount) {
  const std::string three = userRecord("A", 1, 1, 1) +
                            userRecord("B", 1, 1, 1) + userRecord("C", 1, 1, 1);
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"", 1},
      {std::string(1, '\0'), 1},
      {std::string(161, 'x'), 1},
      // 179 bytes of a 180-byte record whose size code is 0.
      {userRecord("A", 1, 1, 1, 0).substr(0, 179), 1},
      // 239 bytes of a 240-byte record: the size code is there, the record
      // is not.
      {userRecord("A", 1, 1, 1).substr(0, 239), 1},
      {three + userRecord("D", 1, 1, 1).substr(0, 120), 4},
      {userRecord("A", 1, 1, 1, 0) + userRecord("B", 1, 1, 1, 0) +
           std::string(90, 'x'),
       3},
  };
  for (const auto& [bytes, userCount] : cases) {
    SCOPED_TRACE(bytes.size());
    const UserScan result = scan(bytes);
    EXPECT_EQ(userCount, result.userCount);
  }
}

TEST(UserFile, RecordsAcrossManyBlocksAndShortReads) {
  // Enough records to fill several read blocks, with a record size that
  // does not divide them, handed out in uneven pieces.
  const std::uint8_t sizeCode = 255;  // 5100-byte records
  std::string bytes;
  for (std::uint32_t i = 0; i < 300; ++i) {
    std::string name = "U";
    name += std::to_string(i);
    bytes +=
        userRecord(name, static_cast<std::uint16_t>(i), i * 3, 0, sizeCode);
  }
  bytes += "partial";
  TrickleInput file(bytes, 4093);
  const UserScan result = scanUserFile(file, Settings{});
  EXPECT_EQ(301u, result.userCount);
  const DisplayLists lists = publishRankings(result.rankings);
  EXPECT_EQ("U299", lists.calls[0].name);
  EXPECT_EQ(299u, lists.calls[0].value);
  EXPECT_EQ("U284", lists.uploads[15].name);
  EXPECT_EQ(852u, lists.uploads[15].value);
}

// The plain way to keep a top 16: write each user into a 17th slot and
// sort all 17. Scanning a file must give the same lists, ties included.
TEST(UserFile, ListsMatchSortingSeventeenSlotsForEveryUser) {
  std::mt19937 random(12345);
  const char* names[] = {"", "Al", "al", "Bo", "Bob", "Cy", "\x8e", "Zed"};
  for (const std::uint8_t sizeCode : {std::uint8_t{0}, std::uint8_t{12}}) {
    std::string bytes;
    RankTable calls{};
    RankTable uploads{};
    RankTable downloads{};
    for (int i = 0; i < 400; ++i) {
      // Few distinct values, so that keys and names tie often.
      const RankEntry user = [&] {
        RankEntry e;
        std::strcpy(e.name.data(), names[random() % 8]);
        e.timesCalled = static_cast<std::uint16_t>(random() % 5 * 16000);
        e.uploadKb = static_cast<std::uint32_t>(random() % 4 * 21000);
        e.downloadKb = static_cast<std::uint32_t>(random() % 3);
        return e;
      }();
      bytes += userRecord(user.name.data(), user.timesCalled, user.uploadKb,
                          user.downloadKb, sizeCode);
      using Compare = int (*)(const RankEntry&, const RankEntry&);
      const std::pair<RankTable*, Compare> tables[] = {
          {&calls, compareByCalls},
          {&uploads, compareByUploads},
          {&downloads, compareByDownloads}};
      for (const auto& [table, compareUsers] : tables) {
        const Compare compare = compareUsers;
        (*table)[kListRows] = user;
        std::sort(table->begin(), table->end(),
                  [compare](const RankEntry& a, const RankEntry& b) {
                    return compare(a, b) < 0;
                  });
      }
    }
    const DisplayLists lists = publishRankings(scan(bytes).rankings);
    for (std::size_t row = 0; row < kListRows; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(calls[row].name.data(), lists.calls[row].name);
      EXPECT_EQ(calls[row].timesCalled, lists.calls[row].value);
      EXPECT_EQ(uploads[row].name.data(), lists.uploads[row].name);
      EXPECT_EQ(uploads[row].uploadKb, lists.uploads[row].value);
      EXPECT_EQ(downloads[row].name.data(), lists.downloads[row].name);
      EXPECT_EQ(downloads[row].downloadKb, lists.downloads[row].value);
    }
  }
}

TEST(UserFile, NamesStopAtTheirNulOrAfter35Bytes) {
  const std::string full(36, 'N');
  std::string embedded = userRecord("Al", 9, 0, 0);
  embedded.replace(3, 4, "junk");  // after the NUL: not part of the name
  const UserScan result =
      scan(userRecord(full, 5, 0, 0) + userRecord(full.substr(0, 35), 4, 0, 0) +
           userRecord("", 3, 0, 0) + embedded);
  const DisplayLists lists = publishRankings(result.rankings);
  EXPECT_EQ("Al", lists.calls[0].name);
  EXPECT_EQ(std::string(35, 'N'), lists.calls[1].name);
  EXPECT_EQ(std::string(35, 'N'), lists.calls[2].name);
  // An empty name is a user like any other.
  EXPECT_EQ("", lists.calls[3].name);
  EXPECT_EQ(3u, lists.calls[3].value);
  EXPECT_EQ(5u, result.userCount);
}

TEST(UserFile, OmitListSkipsWholeNamesIgnoringAsciiCase) {
  const std::pair<const char*, bool> cases[] = {
      {"John Smith", true},
      {"JOHN SMITH", true},
      {"John Smith ", false},
      {"John Smit", false},
      {"Sysop", true},
      {"\x90ric", false},  // upper-case E acute; the list holds lower case
      {"\x82ric", true},
      // A name without a NUL in its first 36 bytes is known by 35 of them.
      {"Abcdefghijklmnopqrstuvwxyz012345678X", true},
      {"Abcdefghijklmnopqrstuvwxyz01234567", false},
  };
  const Settings settings = omitting({"john smith", "\x82ric", "sysop",
                                      "abcdefghijklmnopqrstuvwxyz012345678"});
  for (const auto& [name, omitted] : cases) {
    SCOPED_TRACE(name);
    const UserScan result = scan(userRecord(name, 4, 4, 4), settings);
    EXPECT_EQ(omitted ? 1u : 2u, result.userCount);
    EXPECT_EQ(omitted ? "" : std::string(name).substr(0, 35),
              publishRankings(result.rankings).calls[0].name);
  }
}

TEST(UserFile, OmittedRecordsAreNeitherCountedNorRanked) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) {
    bytes += userRecord("User " + std::to_string(i), 1, 0, 0);
  }
  bytes += userRecord("Sysop", 900, 0, 0) + userRecord("SYSOP", 800, 0, 0);
  const UserScan result =
      scan(bytes, omitting({"Nobody", "sysop", "Also Nobody"}));
  EXPECT_EQ(9u, result.userCount);
  EXPECT_EQ("User 0", publishRankings(result.rankings).calls[0].name);
}

// Size codes 1 to 10 give records too short for the counters their layout
// reads: each record is still a user, and a field that does not fit in the
// record is 0. The size code sits at byte 161 of the file, which for the
// shortest records is inside a later record.
TEST(UserFile, TooShortRecordsCountWithTheFieldsTheyHold) {
  struct Case {
    std::uint8_t sizeCode;
    std::uint32_t records;
    std::uint16_t calls;  // what the table of callers shows
  };
  const Case cases[] = {
      {1, 10, 0},   // 20 bytes: no call counter, no transfers
      {6, 2, 0},    // 120 bytes
      {7, 2, 77},   // 140 bytes: calls, no transfers
      {10, 1, 77},  // 200 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sizeCode));
    std::string bytes;
    for (std::uint32_t i = 0; i < c.records; ++i) {
      bytes += userRecord("Al", 77, 5, 5, c.sizeCode);
    }
    bytes[161] = static_cast<char>(c.sizeCode);
    const UserScan result = scan(bytes);
    EXPECT_EQ(c.records + 1, result.userCount);
    const DisplayLists lists = publishRankings(result.rankings);
    EXPECT_EQ("", lists.uploads[0].name);
    EXPECT_EQ("", lists.downloads[0].name);
    EXPECT_EQ(c.calls == 0 ? "" : "Al", lists.calls[0].name);
    EXPECT_EQ(c.calls, lists.calls[0].value);
  }
}

}  // namespace
}  // namespace murel
