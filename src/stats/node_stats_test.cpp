/*
 * Tests which directory entries count as node statistics files and in what order, how their
 * counters are summed with 32-bit wraparound, and that the first short, empty or unopenable file
 * stops the summing while the nodes before it still count.
 */
#include "stats/node_stats.h"

#include <gtest/gtest.h>

#include <map>

#include "board_files.h"
#include "fake_file_system.h"

namespace murel {
namespace {

using testing::FakeFileSystem;
using testing::nodeStats;

TEST(NodeStats, SelectsNodeFilesByNameAndKindInUpperCaseOrder) {
  // Directories and other kinds are dropped even under a matching name, as are names whose middle
  // part is not exactly two characters or that change or add anything around BBSTAT and .BBS.
  const std::vector<DirEntry> listing = {
      {"bbstat02.bbs", EntryKind::regularFile},
      {"BBSTAT1.BBS", EntryKind::regularFile},    // one character short
      {"BBSTAT123.BBS", EntryKind::regularFile},  // one too many
      {"BBSTAT03.BBS", EntryKind::directory},
      {"BBSTAT04.BBS", EntryKind::other},  // a dangling link, a pipe
      {"BBSTAT01.BBS", EntryKind::regularFile},
      {"BBSTAT01.BBSX", EntryKind::regularFile},
      {"xBSTAT05.BBS", EntryKind::regularFile},
      {"BbStAtZz.bBs", EntryKind::regularFile},
      {"BBSTAT_a.BBS", EntryKind::regularFile},
      {"bbstat01.bbs", EntryKind::regularFile},
      {"BBSTAT.A.BBS", EntryKind::regularFile},
      {"USER.BBS", EntryKind::regularFile},
  };
  // Folded to upper case, '.' < '0' < 'Z' < '_'; equal folds follow
  // their own bytes.
  const std::vector<std::string> expected = {"BBSTAT.A.BBS", "BBSTAT01.BBS",
                                             "bbstat01.bbs", "bbstat02.bbs",
                                             "BbStAtZz.bBs", "BBSTAT_a.BBS"};
  EXPECT_EQ(expected, selectNodeFiles(listing));
}

// Sums wrap modulo 2^32 like the board's own counters; zero calls and
// users become one, since the bulletins divide by them, while a node's
// transfers stand.
TEST(NodeStats, SumsEveryNodeModulo2To32) {
  // In the wrapping case the calls 10 + 5 + 0xFFFFFFFB come to 10 and the uploads 100 + 0 +
  // 0xFFFFFFFF to 99, both modulo 2^32, while a user count given as 0 is raised to 1.
  const struct {
    const char* what;
    std::map<std::string, std::string> nodes;
    RunTotals before;
    RunTotals after;
  } cases[] = {
      {"two nodes",
       {{"BBSTAT01.BBS", nodeStats(10, 100, 300)},
        {"BBSTAT02.BBS", nodeStats(5, 0, 20, 100)}},
       {7, 0, 0, 0},
       {7, 15, 100, 320}},
      {"wrapping",
       {{"BBSTAT01.BBS", nodeStats(10, 100, 300)},
        {"BBSTAT02.BBS", nodeStats(5, 0, 20, 100)},
        {"BBSTAT03.BBS", nodeStats(0xFFFFFFFBu, 0xFFFFFFFFu, 0)}},
       {},
       {1, 10, 99, 320}},
      {"no node", {}, {}, {1, 1, 0, 0}},
      {"no calls", {{"BBSTAT01.BBS", nodeStats(0, 3, 4)}}, {}, {1, 1, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fs;
    for (const auto& [name, bytes] : c.nodes) {
      fs.files[name] = bytes;
    }
    RunTotals totals = c.before;
    scanNodeStats(fs, fs.listCurrentDirectory(), totals);
    EXPECT_EQ(c.after.userCount, totals.userCount);
    EXPECT_EQ(c.after.calls, totals.calls);
    EXPECT_EQ(c.after.uploadKb, totals.uploadKb);
    EXPECT_EQ(c.after.downloadKb, totals.downloadKb);
  }
}

TEST(NodeStats, FirstBadFileEndsTheSums) {
  struct Case {
    const char* what;
    std::string second;
    bool unreadable;
  };
  const Case cases[] = {
      {"short", nodeStats(5, 5, 5, 24), false},
      {"empty", "", false},
      {"unreadable", nodeStats(5, 5, 5), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fs;
    // BBSTAT03 holds large counters so that any summing past the bad second file would show; only
    // BBSTAT01's 10, 100 and 300 may remain.
    fs.files["BBSTAT01.BBS"] = nodeStats(10, 100, 300);
    fs.files["BBSTAT02.BBS"] = c.second;
    fs.files["BBSTAT03.BBS"] = nodeStats(1000, 1000, 1000);
    if (c.unreadable) {
      fs.unreadable.insert("BBSTAT02.BBS");
    }
    RunTotals totals;
    scanNodeStats(fs, fs.listCurrentDirectory(), totals);
    EXPECT_EQ(10u, totals.calls);
    EXPECT_EQ(100u, totals.uploadKb);
    EXPECT_EQ(300u, totals.downloadKb);
  }

  // A bad first file leaves nothing summed even though a good BBSTAT01 follows, because BBSTAT00
  // sorts ahead of it: calls go from 0 up to 1 and uploads stay 0.
  FakeFileSystem shortFirst;
  shortFirst.files["BBSTAT00.BBS"] = nodeStats(9, 9, 9, 24);
  shortFirst.files["BBSTAT01.BBS"] = nodeStats(10, 100, 300);
  RunTotals totals;
  scanNodeStats(shortFirst, shortFirst.listCurrentDirectory(), totals);
  EXPECT_EQ(1u, totals.calls);
  EXPECT_EQ(0u, totals.uploadKb);
}

}  // namespace
}  // namespace murel
