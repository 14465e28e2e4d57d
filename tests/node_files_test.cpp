// Whole runs over a board on the real disk, for what only real node files
// show: links, directories and files that cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board_files.h"
#include "child_process.h"
#include "platform/real_file_system.h"
#include "run/run.h"
#include "scratch_dir.h"

namespace murel::testing {
namespace {

namespace fs = std::filesystem;

constexpr Date kToday{2026, 12, 10};

struct BoardRun {
  int exitCode = -1;
  std::string out;
  RunTotals totals;
  DisplayLists lists;
};

// Runs the driver in-process with `dir` as the current directory, so the
// run's totals can be looked at afterwards.
BoardRun runInProcess(const ScratchDir& dir) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  RealFileSystem disk;
  std::ostringstream out;
  std::ostringstream err;
  RunContext ctx(disk, out, err, kToday);
  BoardRun result;
  result.exitCode = run({}, ctx);
  fs::current_path(previous);
  result.out = out.str();
  result.totals = ctx.totals;
  result.lists = ctx.lists;
  return result;
}

void expectTotals(const RunTotals& expected, const RunTotals& actual) {
  EXPECT_EQ(expected.userCount, actual.userCount);
  EXPECT_EQ(expected.calls, actual.calls);
  EXPECT_EQ(expected.uploadKb, actual.uploadKb);
  EXPECT_EQ(expected.downloadKb, actual.downloadKb);
}

TEST(NodeFiles, BoardWithGoodShortAndOddNodeFiles) {
  ScratchDir dir;
  dir.write("USER.BBS", userRecord("Ann", 12, 300, 40) +
                            userRecord("Bob", 5, 0, 70) +
                            userRecord("Sysop", 999, 9, 9));
  dir.write("Murel.Cfg", "Omit sysop\r\n");
  fs::create_directory(dir.path() / "BBSTAT00.BBS");  // not a file: skipped
  dir.write("BBSTAT01.BBS", nodeStats(10, 100, 300));
  dir.write("bbstat02.bbs", nodeStats(5, 0, 20, 100));
  // A link to nowhere is not a node file; a link to a file is one.
  fs::create_symlink("missing.dat", dir.path() / "BBSTAT03.BBS");
  dir.write("node4.dat", nodeStats(1, 2, 3));
  fs::create_symlink("node4.dat", dir.path() / "BBSTAT04.BBS");
  dir.write("BBSTAT05.BBS", nodeStats(7, 7, 7, 24));  // short: the sums end
  dir.write("BBSTAT06.BBS", nodeStats(1000, 1000, 1000));

  const BoardRun inProcess = runInProcess(dir);
  EXPECT_EQ(0, inProcess.exitCode);
  // Two counted users, plus one, plus one omitted name.
  expectTotals({4, 16, 102, 323}, inProcess.totals);
  EXPECT_EQ("Ann", inProcess.lists.calls[0].name);
  EXPECT_EQ("Bob", inProcess.lists.calls[1].name);
  EXPECT_EQ("", inProcess.lists.calls[2].name);

  // The program itself says nothing about the node files it passed over.
  const ProgramResult program = runProgram(dir, kToday);
  EXPECT_EQ(0, program.exitCode);
  EXPECT_EQ(inProcess.out, program.out);
}

TEST(NodeFiles, NodeFileThatFailsToReadEndsTheSums) {
  // /proc/self/mem is a regular file that anyone may open but that cannot
  // be read from its start: it stands in for a damaged disk, even for root.
  if (!fs::exists("/proc/self/mem")) {
    GTEST_SKIP() << "no /proc/self/mem on this system";
  }
  ScratchDir dir;
  dir.write("USER.BBS", "");
  dir.write("BBSTAT01.BBS", nodeStats(10, 100, 300));
  fs::create_symlink("/proc/self/mem", dir.path() / "BBSTAT02.BBS");
  dir.write("BBSTAT03.BBS", nodeStats(1000, 1000, 1000));
  const BoardRun result = runInProcess(dir);
  EXPECT_EQ(0, result.exitCode);
  expectTotals({1, 10, 100, 300}, result.totals);
}

TEST(NodeFiles, NodeFileThatCannotBeOpenedEndsTheSums) {
  std::string why;
  if (!permissionsCanStopTheProgram(why)) {
    GTEST_SKIP() << why;
  }
  ScratchDir dir;
  dir.write("USER.BBS", "");
  dir.write("Murel.Cfg", "Graph On\r\n");
  dir.write("BBSTAT01.BBS", nodeStats(10, 100, 300));
  dir.write("BBSTAT02.BBS", nodeStats(5, 5, 5));
  dir.write("BBSTAT03.BBS", nodeStats(1000, 1000, 1000));
  openToEverybody(dir);
  fs::permissions(dir.path() / "BBSTAT02.BBS", fs::perms::none);
  ChildOptions options;
  options.unprivileged = true;
  const ChildResult result = runChild(dir, kToday, options);
  EXPECT_EQ(0, result.exitCode) << result.out;
  // The first history line holds the day's totals: node 1 only.
  EXPECT_EQ("20261209         100       300        10\r\n",
            dir.read("murel.nfo"));
}

}  // namespace
}  // namespace murel::testing
