// Runs with Weekly On and Monthly On on a board held in memory: snapshots
// that cannot be used, outputs that fail, and runs cut off between any two
// of their renames. The figures themselves are checked against files
// derived independently, in tests/period_golden_test.cpp.
#include "run/periods.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "board_files.h"
#include "bulletin/layout.h"
#include "fake_file_system.h"
#include "platform/text_mode.h"
#include "run/run.h"
#include "stats/period_scan.h"
#include "testing.h"

namespace murel {
namespace {

using testing::FakeFileSystem;
using testing::userRecord;

constexpr Date kSaturday{2026, 12, 13};  // the figures of Saturday 12th
constexpr Date kSunday{2026, 12, 14};
constexpr Date kMonday{2026, 12, 15};

struct Board {
  FakeFileSystem fs;
  std::string out;

  Board() {
    fs.files["Murel.Cfg"] = "Weekly On\nMonthly On\nOmit Sysop\n";
    setUsers(10);
  }
  void setUsers(unsigned extraCalls) {
    fs.files["USER.BBS"] = userRecord("Alice", 10 + extraCalls, 500, 900) +
                           userRecord("Bob", 4, 40 + extraCalls, 60) +
                           userRecord("Sysop", 80 + extraCalls, 1, 1);
  }
  int run(const Date& today) {
    std::ostringstream output;
    std::ostringstream errors;
    RunContext ctx(fs, output, errors, today);
    const int code = murel::run({}, ctx);
    out = output.str();
    return code;
  }
};

// What a week's bulletin says when nobody has done anything in it yet.
std::string emptyWeekText() {
  Settings settings;
  return toTextMode(writeBulletins(settings, {}, {}, kWeekHeads).plain);
}

// Whether the week started on the night of `runDate`: its start snapshot
// was taken then, and no user has moved since.
bool weekStartedOn(const FakeFileSystem& fs, const std::string& runDate) {
  const std::string& starts = fs.files.at("murel.wks");
  const std::string& lastRun = fs.files.at("murel.wkl");
  return starts.substr(20, 8) == runDate &&
         lastRun.size() == kLastRunHeaderBytes + kSnapshotTrailerBytes;
}

TEST(Periods, UnusableSnapshotSaysWhyAndTheWeekStartsTonight) {
  // Saturday's run leaves good files; each case spoils one before Sunday's
  // run, in which Alice and Bob are busy.
  using Spoil = std::function<void(FakeFileSystem&, std::string&)>;
  const auto starts = [](std::function<void(std::string&)> change) -> Spoil {
    return [change](FakeFileSystem& fs, std::string&) {
      change(fs.files["murel.wks"]);
    };
  };
  const auto lastRun = [](std::function<void(std::string&)> change) -> Spoil {
    return [change](FakeFileSystem& fs, std::string&) {
      change(fs.files["murel.wkl"]);
    };
  };
  const struct {
    const char* what;
    Spoil spoil;
    std::string message;
    bool startsTonight;
  } cases[] = {
      {"missing",
       [](FakeFileSystem& fs, std::string&) { fs.files.erase("murel.wks"); },
       "\tNo murel.wks yet; this week's figures start tonight.\n", true},
      {"unreadable",
       [](FakeFileSystem& fs, std::string&) {
         fs.unreadable.insert("murel.wks");
       },
       "\tmurel.wks cannot be read; this week's figures start tonight.\n"
       "\tmurel.wks: Permission denied\n",
       true},
      {"short", starts([](std::string& s) { s.resize(31); }),
       "\tmurel.wks is too short for a snapshot; this week's figures start "
       "tonight.\n",
       true},
      {"foreign", starts([](std::string& s) { s = "MZ" + s; }),
       "\tmurel.wks is not a Murel/2 snapshot; this week's figures start "
       "tonight.\n",
       true},
      {"other version", starts([](std::string& s) { s[8] = 2; }),
       "\tmurel.wks is a snapshot of another version; this week's figures "
       "start tonight.\n",
       true},
      {"a month's", starts([](std::string& s) { s[10] = 'M'; }),
       "\tmurel.wks is a month's snapshot; this week's figures start "
       "tonight.\n",
       true},
      {"an entry cut off", starts([](std::string& s) {
         s.erase(kStartHeaderBytes, kStartEntryBytes);
       }),
       "\tmurel.wks is cut short or longer than its entries; this week's "
       "figures start tonight.\n",
       true},
      {"a byte too many", starts([](std::string& s) { s += 'x'; }),
       "\tmurel.wks is cut short or longer than its entries; this week's "
       "figures start tonight.\n",
       true},
      {"period starting on a Tuesday",
       starts([](std::string& s) { s.replace(12, 8, "20261208"); }),
       "\tmurel.wks is wrongly dated; this week's figures start tonight.\n",
       true},
      {"taken outside its period",
       starts([](std::string& s) { s.replace(20, 8, "20261214"); }),
       "\tmurel.wks is wrongly dated; this week's figures start tonight.\n",
       true},
      {"not a date",
       starts([](std::string& s) { s.replace(20, 8, "2026121x"); }),
       "\tmurel.wks is wrongly dated; this week's figures start tonight.\n",
       true},
      {"a later week",
       starts([](std::string& s) { s.replace(12, 16, "2026122120261222"); }),
       "\tmurel.wks is of a later week than 2026-12-13; this week's figures "
       "start tonight.\n",
       true},
      {"records of another size",
       starts([](std::string& s) { s[28] = static_cast<char>(180); }),
       "\tmurel.wks was taken from records of another size; this week's "
       "figures start tonight.\n",
       true},
      // Without the last run's counters the week goes on from its start.
      {"last run missing",
       [](FakeFileSystem& fs, std::string&) { fs.files.erase("murel.wkl"); },
       "\tNo murel.wkl yet; this week counts from murel.wks alone.\n", false},
      {"last run foreign", lastRun([](std::string& s) { s[0] = 'X'; }),
       "\tmurel.wkl is not a Murel/2 snapshot; this week counts from "
       "murel.wks alone.\n",
       false},
      {"last run of another snapshot",
       lastRun([](std::string& s) { s.replace(20, 8, "20261211"); }),
       "\tmurel.wkl belongs to another murel.wks; this week counts from "
       "murel.wks alone.\n",
       false},
      // Entries as Saturday left them, each a run of 7-bit numbers: the
      // records skipped times 2 (plus 1 for a start of its own), then the
      // rise of the three counters.
      {"last run entry that does not decode", lastRun([](std::string& s) {
         s = s.substr(0, kLastRunHeaderBytes) + std::string(6, '\xFF') +
             encodeSnapshotTrailer(1);
       }),
       "\tmurel.wkl ended early or is damaged; the users past that point "
       "count from murel.wks alone.\n",
       false},
      {"last run holding more than its entries", lastRun([](std::string& s) {
         // Bob's entry and the Sysop's, then a byte of nothing.
         s = s.substr(0, kLastRunHeaderBytes) +
             std::string("\x02\0\0\0\0\0\0\0\0", 9) + encodeSnapshotTrailer(2);
       }),
       "\tmurel.wkl ended early or is damaged; the users past that point "
       "count from murel.wks alone.\n",
       false},
      {"last run cut short", lastRun([](std::string& s) { s.pop_back(); }),
       "\tmurel.wkl is cut short or longer than its entries; this week "
       "counts from murel.wks alone.\n",
       false},
  };
  Board clean;
  ASSERT_EQ(0, clean.run(kSaturday));
  clean.setUsers(15);
  ASSERT_EQ(0, clean.run(kSunday));
  // A disk that fails partway through the start snapshot: what was read
  // counts, the users past it start tonight, and the snapshot stays for a
  // night whose disk reads it.
  {
    // Alice's entry lies in the half of the file that reads, Bob's past it.
    const auto users = [](unsigned extra) {
      std::string bytes = userRecord("Alice", 10 + extra, 500, 900);
      for (int i = 0; i < 8; ++i) {
        bytes += userRecord("Quiet " + std::to_string(i), 1, 1, 1);
      }
      return bytes + userRecord("Bob", 4 + extra, 40, 60);
    };
    Board board;
    board.fs.files["USER.BBS"] = users(0);
    ASSERT_EQ(0, board.run(kSaturday));
    const std::string startSnapshot = board.fs.files["murel.wks"];
    board.fs.failRead.insert("murel.wks");
    board.fs.files["USER.BBS"] = users(5);
    EXPECT_EQ(0, board.run(kSunday));
    EXPECT_NE(std::string::npos,
              board.out.find("\tmurel.wks failed to read; the users past that "
                             "point start tonight.\n"
                             "\tmurel.wks: Input/output error\n"))
        << board.out;
    EXPECT_EQ(startSnapshot, board.fs.files["murel.wks"]);
    EXPECT_NE(std::string::npos, board.fs.files["MurelWk.TXT"].find("Alice"));
    EXPECT_EQ(std::string::npos, board.fs.files["MurelWk.TXT"].find("Bob"));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    ASSERT_EQ(0, board.run(kSaturday));
    std::string unused;
    c.spoil(board.fs, unused);
    board.setUsers(15);
    EXPECT_EQ(0, board.run(kSunday));
    EXPECT_NE(std::string::npos, board.out.find(c.message)) << board.out;
    EXPECT_EQ(c.startsTonight ? emptyWeekText() : clean.fs.files["MurelWk.TXT"],
              board.fs.files["MurelWk.TXT"]);
    EXPECT_EQ(c.startsTonight, weekStartedOn(board.fs, "20261213"));
    EXPECT_EQ(0u, board.fs.files.count("MurelLw.TXT"));
    // The month was not touched by the week's troubles.
    EXPECT_EQ(clean.fs.files["MurelMo.TXT"], board.fs.files["MurelMo.TXT"]);
  }
}

// Every file a run leaves, for comparing two boards.
std::map<std::string, std::string> outputs(const FakeFileSystem& fs) {
  return fs.files;
}

// The night that begins a new week has the most renames to get in order:
// it is cut off after each of them in turn, and run again.
TEST(Periods, RunCutOffBetweenAnyTwoRenamesIsFinishedByTheNextRun) {
  Board before;
  ASSERT_EQ(0, before.run(kSaturday));
  before.setUsers(12);
  ASSERT_EQ(0, before.run(kSunday));
  before.setUsers(20);

  Board clean;
  clean.fs = before.fs;
  ASSERT_EQ(0, clean.run(kMonday));
  ASSERT_NE(std::string::npos, clean.out.find("A new week"));
  ASSERT_EQ(before.fs.files["MurelWk.TXT"], clean.fs.files["MurelLw.TXT"]);
  const auto expected = outputs(clean.fs);

  // Lw.BBS, Lw.TXT, murel.wks, murel.wkl, Wk.BBS, Wk.TXT; murel.mol,
  // Mo.BBS, Mo.TXT; Murel.BBS and Murel.TXT.
  constexpr int kCommits = 11;
  for (int commits = 0; commits < kCommits; ++commits) {
    SCOPED_TRACE("cut off after " + std::to_string(commits) + " renames");
    Board cut;
    cut.fs = before.fs;
    cut.fs.commitsLeft = commits;
    EXPECT_EQ(1, cut.run(kMonday));
    cut.fs.commitsLeft = -1;
    EXPECT_EQ(0, cut.run(kMonday)) << cut.out;
    EXPECT_EQ(expected, outputs(cut.fs));
  }
  Board whole;
  whole.fs = before.fs;
  whole.fs.commitsLeft = kCommits;
  EXPECT_EQ(0, whole.run(kMonday)) << "every rename was counted";
}

TEST(Periods, OutputsThatFailLeaveTheirPeriodWhereItWas) {
  const struct {
    const char* what;
    std::function<void(FakeFileSystem&)> breakIt;
    int exitCode;
    std::string message;
    bool weekMoves;  // whether murel.wks is replaced
  } cases[] = {
      {"snapshot cannot be created",
       [](FakeFileSystem& fs) { fs.failCreate.insert("murel.wks"); }, 0,
       "\tUnable to create murel.wks, no weekly bulletins tonight.\n"
       "\tmurel.wks: Permission denied\n",
       false},
      {"bulletin cannot be created",
       [](FakeFileSystem& fs) { fs.directories.insert("MurelWk.TXT"); }, 0,
       "\tUnable to create MurelWk.TXT, no weekly bulletins tonight.\n", false},
      {"snapshot cannot be written",
       [](FakeFileSystem& fs) { fs.failCommit.insert("murel.wks"); }, 1,
       "\nCouldn't write murel.wks file: No space left on device\n"
       "The previous murel.wks, murel.wkl, MurelWk.BBS and MurelWk.TXT are "
       "left in place.\n",
       false},
      {"last week's bulletin cannot be kept",
       [](FakeFileSystem& fs) { fs.failCommit.insert("MurelLw.TXT"); }, 1,
       "\nCouldn't write MurelLw.TXT file: No space left on device\n"
       "The previous murel.wks, murel.wkl, MurelWk.BBS and MurelWk.TXT are "
       "left in place.\n",
       false},
      {"this week's bulletin cannot be written",
       [](FakeFileSystem& fs) { fs.failCommit.insert("MurelWk.BBS"); }, 1,
       "\nCouldn't write MurelWk.BBS file: No space left on device\n"
       "The previous MurelWk.BBS is left in place.\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    ASSERT_EQ(0, board.run(kSaturday));
    board.setUsers(12);
    ASSERT_EQ(0, board.run(kSunday));
    const FakeFileSystem sunday = board.fs;
    board.setUsers(20);
    c.breakIt(board.fs);
    EXPECT_EQ(c.exitCode, board.run(kMonday));
    EXPECT_NE(std::string::npos, board.out.find(c.message)) << board.out;
    EXPECT_EQ(c.weekMoves,
              board.fs.files["murel.wks"] != sunday.files.at("murel.wks"));
    if (!c.weekMoves) {
      EXPECT_EQ(sunday.files.at("MurelWk.BBS"), board.fs.files["MurelWk.BBS"]);
      EXPECT_EQ(sunday.files.at("MurelWk.TXT"), board.fs.files["MurelWk.TXT"]);
    }
    // The month and the main bulletins go on regardless.
    EXPECT_NE(sunday.files.at("murel.mol"), board.fs.files["murel.mol"]);
    EXPECT_NE(sunday.files.at("Murel.TXT"), board.fs.files["Murel.TXT"]);
  }
}

// A clock set back within the week: the nights after still count from the
// week's start snapshot and take the last run's counters as they are.
TEST(Periods, ClockSetBackWithinTheWeekKeepsTheWeek) {
  Board board;
  ASSERT_EQ(0, board.run(kSaturday));  // the figures of Saturday 12th
  board.setUsers(12);
  ASSERT_EQ(0, board.run(Date{2026, 12, 9}));  // then Tuesday 8th
  board.setUsers(15);
  ASSERT_EQ(0, board.run(Date{2026, 12, 10}));  // and Wednesday 9th
  EXPECT_EQ(std::string::npos, board.out.find("murel.wk")) << board.out;
  Board straight;
  ASSERT_EQ(0, straight.run(kSaturday));
  straight.setUsers(15);
  ASSERT_EQ(0, straight.run(kSunday));
  EXPECT_EQ(straight.fs.files["MurelWk.TXT"], board.fs.files["MurelWk.TXT"]);
}

// Saturday's run starts the week with the users as users(false) gives
// them; by Sunday's they are as users(true) gives them.
void startThenMove(Board& board,
                   const std::function<std::string(bool)>& users) {
  board.fs.files["USER.BBS"] = users(false);
  ASSERT_EQ(0, board.run(kSaturday));
  board.fs.files["USER.BBS"] = users(true);
  ASSERT_EQ(0, board.run(kSunday));
}

// A last-run file larger than the blocks it is read in, with entries of
// every length (counters risen by a byte's worth or by millions, renamed
// records and reset counters with starts of their own): a second run on
// the same night, with nothing changed, reads it back whole and writes it
// again byte for byte. The first user's rise takes one byte or two, so
// that in one of the two files an entry straddles the end of a block.
TEST(Periods, LastRunFileReadsBackAcrossItsBlocks) {
  for (const unsigned firstRise : {5u, 500u}) {
    SCOPED_TRACE(firstRise);
    const auto users = [firstRise](bool moved) {
      std::string bytes;
      for (unsigned i = 0; i < 60000; ++i) {
        std::string name = "User " + std::to_string(i);
        unsigned calls = 100 + i % 1000;
        unsigned long long upload = 1000ULL * i;
        unsigned long long download = 4000000000ULL - i;
        if (moved) {
          calls += i % 300;
          upload += i == 0 ? firstRise : i % 3 == 0 ? 5 : 2000000ULL + i;
          download = i % 11 == 0 ? 7 : download;  // reset
          name = i % 7 == 0 ? "Renamed " + std::to_string(i) : name;
        }
        bytes += userRecord(name, calls, static_cast<std::uint32_t>(upload),
                            static_cast<std::uint32_t>(download));
      }
      return bytes;
    };
    Board board;
    ASSERT_NO_FATAL_FAILURE(startThenMove(board, users));
    const FakeFileSystem first = board.fs;
    // The reader takes 8192 of the longest entries at a time.
    ASSERT_GT(first.files.at("murel.wkl").size(), 8192 * kLastRunEntryMaxBytes);
    ASSERT_EQ(0, board.run(kSunday));
    EXPECT_EQ(std::string::npos, board.out.find("murel.wkl")) << board.out;
    EXPECT_EQ(std::string::npos, board.out.find("murel.mol")) << board.out;
    for (const char* name : {"murel.wkl", "murel.mol", "MurelWk.TXT"}) {
      EXPECT_EQ(first.files.at(name), board.fs.files[name]) << name;
    }
  }
}

// Most last-run entries are four numbers below 128, written as one word;
// a number of 128 or more takes the long way. Both sides of that edge, in
// the rise and in the records skipped, with the bytes spelt out.
TEST(Periods, LastRunEntriesOnBothSidesOfTheOneByteEdge) {
  const auto users = [](bool moved) {
    std::string bytes;
    for (unsigned i = 0; i < 131; ++i) {
      unsigned calls = 10;
      unsigned upload = 0;
      if (moved) {
        calls += i == 0 ? 127 : i == 1 ? 128 : i == 65 || i == 130 ? 1 : 0;
        upload = i == 130 ? 200 : 0;
      }
      std::string name = "U";
      name += std::to_string(i);
      bytes += userRecord(name, calls, upload, 0);
    }
    return bytes;
  };
  Board board;
  ASSERT_NO_FATAL_FAILURE(startThenMove(board, users));
  const std::string expected{
      // U0: no record skipped, 127 calls.
      '\x00', '\x7f', '\x00', '\x00',
      // U1: 128 calls.
      '\x00', '\x80', '\x01', '\x00', '\x00',
      // U65: 63 records skipped (126), a call.
      '\x7e', '\x01', '\x00', '\x00',
      // U130: 64 records skipped (128), a call and 200 Kb up.
      '\x80', '\x01', '\x01', '\xc8', '\x01', '\x00',
      // The trailer: four entries.
      '\x04', '\x00', '\x00', '\x00', '.', 'E', 'N', 'D'};
  const std::string& lastRun = board.fs.files.at("murel.wkl");
  ASSERT_GE(lastRun.size(), kLastRunHeaderBytes);
  EXPECT_EQ("", testing::byteDifference(expected,
                                        lastRun.substr(kLastRunHeaderBytes)));
}

TEST(Periods, OutputNamesMayNotNameTheFilesOfAPeriodThatIsOn) {
  for (const bool weekly : {false, true}) {
    SCOPED_TRACE(weekly ? "Weekly On" : "Weekly Off");
    Board board;
    board.fs.files["Murel.Cfg"] =
        std::string(weekly ? "Weekly On\n" : "") + "JsonOut murelwk.bbs\n";
    EXPECT_EQ(0, board.run(kSaturday));
    EXPECT_EQ(weekly, board.out.find("Unable to open murelwk.bbs (JsonOut)") !=
                          std::string::npos)
        << board.out;
  }
}

// The snapshots hold only the key of each name, so a key worked out any
// other way would make every user of an existing snapshot count as new.
// Checked at every name length against the word-by-word definition, with
// bytes above 0x7F, whose sign must never reach the key.
TEST(Periods, NameKeyFollowsItsDefinitionAtEveryLength) {
  const std::string letters =
      "\x8e"
      "rni Sj\xf6str\x94m-L\xe9vesque, Sysop \xff\x80"
      "Zz\xfe";
  ASSERT_EQ(35u, letters.size());
  for (std::size_t length = 0; length <= 35; ++length) {
    SCOPED_TRACE(length);
    const std::string name = letters.substr(0, length);
    std::uint64_t key = 14695981039346656037u ^ length;
    for (std::size_t at = 0; at < length; at += 8) {
      std::uint64_t word = 0;
      for (std::size_t i = 0; i < 8 && at + i < length; ++i) {
        word |= std::uint64_t{static_cast<unsigned char>(name[at + i])}
                << (8 * i);
      }
      key = (key ^ word) * 1099511628211u;
    }
    EXPECT_EQ(static_cast<std::uint32_t>(key ^ (key >> 32)), nameKey(name));
    // The reading thread's copy of the name, keyed on the way: the same
    // key, and the name's bytes with nothing written past them.
    std::string copy(35, '#');
    EXPECT_EQ(nameKey(name), copyNameForKey(name, copy.data()));
    EXPECT_EQ(name + std::string(35 - length, '#'), copy);
  }
}

}  // namespace
}  // namespace murel
