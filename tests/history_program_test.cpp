// Runs of the built program with graphing on, over several days: the
// history file, the console and what the graph phase adds to the outputs.
// The bulletins themselves are checked elsewhere; only the graph phase's
// part of them is looked at here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "child_process.h"
#include "scratch_dir.h"
#include "testing.h"

namespace murel::testing {
namespace {

namespace fs = std::filesystem;

// Sets the file's last change to noon of `date`, local time. The program
// runs under a faked clock, but file times stay real.
void setModifiedDate(const ScratchDir& dir, const std::string& name,
                     const Date& date) {
  std::tm noon{};
  noon.tm_year = static_cast<int>(date.year) - 1900;
  noon.tm_mon = static_cast<int>(date.month) - 1;
  noon.tm_mday = static_cast<int>(date.day);
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&noon), 0}, {std::mktime(&noon), 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, (dir.path() / name).c_str(), times, 0));
}

std::string historyLine(const std::string& date, unsigned up, unsigned down,
                        unsigned calls) {
  char text[64];
  std::snprintf(text, sizeof text, "%s    %8u  %8u  %8u\r\n", date.c_str(), up,
                down, calls);
  return text;
}

// No node files: the board's totals are 0 Kb both ways and, raised from 0,
// one call.
std::string quietDay(const std::string& date) {
  return historyLine(date, 0, 0, 1);
}

// What the run printed after the bulletin phase.
std::string graphConsole(const ProgramResult& result) {
  const std::string marker = "Writing Murel.BBS file\n";
  const auto at = result.out.find(marker);
  return at == std::string::npos ? result.out
                                 : result.out.substr(at + marker.size());
}

constexpr const char* kGraphTitle = "\xc4\xcd\xfe Daily Statistics";

void setUpBoard(const ScratchDir& dir, const std::string& config) {
  dir.write("USER.BBS", "");
  dir.write("Murel.Cfg", config);
}

// Runs one after another in one board directory, so each row starts from
// the history the rows before it left.
TEST(GraphRuns, HistoryGrowsOneLinePerDay) {
  const struct {
    const char* what;
    std::optional<Date> historyChanged;  // none: as the last run left it
    Date today;
    const char* console;
    std::string history;
    const char* newestRow;  // nullptr: no graph drawn
  } runs[] = {
      {"first day",
       std::nullopt,
       {2026, 11, 5},
       "Graphing On, Graph not generated.\n",
       quietDay("20261104"),
       nullptr},
      {"next day",
       Date{2026, 11, 5},
       {2026, 11, 6},
       "Writing Graph portion\n",
       quietDay("20261104") + quietDay("20261105"),
       "Nov 05"},
      {"same day again",
       Date{2026, 11, 6},
       {2026, 11, 6},
       "\t\t\tDid not update NFO file!\nWriting Graph portion\n",
       quietDay("20261104") + quietDay("20261105"),
       "Nov 05"},
      // The same day of the next month is another day.
      {"same day of the next month",
       std::nullopt,
       {2026, 12, 6},
       "Writing Graph portion\n",
       quietDay("20261104") + quietDay("20261105") + quietDay("20261205"),
       "Dec 05"},
  };
  ScratchDir dir;
  setUpBoard(dir, "Graph On\n");
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    if (run.historyChanged) {
      ASSERT_NO_FATAL_FAILURE(
          setModifiedDate(dir, "murel.nfo", *run.historyChanged));
    }
    const auto result = runProgram(dir, run.today);
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ(run.console, graphConsole(result));
    EXPECT_EQ(run.history, dir.read("murel.nfo"));
    const std::string plain = dir.read("Murel.TXT");
    if (run.newestRow) {
      EXPECT_NE(std::string::npos, plain.find(kGraphTitle));
      EXPECT_NE(std::string::npos,
                plain.find("\r\n" + std::string(run.newestRow) + " \xb4"));
    } else {
      EXPECT_EQ(std::string::npos, plain.find(kGraphTitle));
    }
    EXPECT_FALSE(dir.exists("murel.$$T"));
  }
}

TEST(GraphRuns, UnreadableLineKeepsTheWholeHistory) {
  ScratchDir dir;
  setUpBoard(dir, "Graph On\n");
  const std::string old =
      quietDay("20261101") + "20261102 12 oops 7\r\n" + quietDay("20261103");
  dir.write("murel.nfo", old);
  setModifiedDate(dir, "murel.nfo", {2026, 11, 4});
  const auto result = runProgram(dir, {2026, 11, 5});
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ(
      "\tCannot read line 2 of murel.nfo; the file was left untrimmed.\n"
      "Graphing On, Graph not generated.\n",
      graphConsole(result));
  EXPECT_EQ(old + quietDay("20261104"), dir.read("murel.nfo"));
}

TEST(GraphRuns, GraphOutThatIsADirectoryGetsNoGraph) {
  ScratchDir dir;
  setUpBoard(dir, "Graph On\nGraphOut graphs\n");
  fs::create_directory(dir.path() / "graphs");
  dir.write("murel.nfo", quietDay("20261103"));
  setModifiedDate(dir, "murel.nfo", {2026, 11, 4});
  const auto result = runProgram(dir, {2026, 11, 5});
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ(
      "Writing Graph portion\n"
      "\tUnable to open graphs (GraphOut), no graph written.\n"
      "\tgraphs: Is a directory\n",
      graphConsole(result));
  EXPECT_EQ(std::string::npos, dir.read("Murel.TXT").find(kGraphTitle));
  EXPECT_EQ(std::string::npos, dir.read("Murel.BBS").find("\x0fSgraphs"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "graphs"));
}

TEST(GraphRuns, GraphingOffLeavesTheHistoryAlone) {
  ScratchDir dir;
  setUpBoard(dir, "Graph Off\n");
  dir.write("murel.nfo", "20261103 1 2 3\n");
  const auto result = runProgram(dir, {2026, 11, 5});
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ("", graphConsole(result));
  EXPECT_EQ("20261103 1 2 3\n", dir.read("murel.nfo"));
  EXPECT_FALSE(dir.exists("murel.$$T"));
}

std::string goldenFile(const std::string& name) {
  return readBytes(fs::path(MUREL_SOURCE_DIR) / "tests/graph_golden" / name);
}

// Compares byte for byte and, on a difference, shows where it starts.
void expectSameBytes(const std::string& expected, const std::string& actual,
                     const std::string& what) {
  EXPECT_EQ("", byteDifference(expected, actual)) << what;
}

// A loosely written 16-day history, read on a day it was already updated:
// it is trimmed to 15 lines in the standard layout and all three graphs are
// drawn. Expected bytes: tests/graph_golden/make_golden.py.
TEST(GraphRuns, GoldenGraphFileAndPlainSection) {
  ScratchDir dir;
  setUpBoard(dir, goldenFile("input/Murel.Cfg"));
  dir.write("murel.nfo", goldenFile("input/murel.nfo"));
  setModifiedDate(dir, "murel.nfo", {2026, 12, 10});
  const auto result = runProgram(dir, {2026, 12, 10});
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ("\t\t\tDid not update NFO file!\nWriting Graph portion\n",
            graphConsole(result));

  expectSameBytes(goldenFile("expected/murel.nfo"), dir.read("murel.nfo"),
                  "murel.nfo");
  expectSameBytes(goldenFile("expected/graphs.bbs"), dir.read("graphs.bbs"),
                  "graphs.bbs");
  const std::string tail = goldenFile("expected/plain_tail.txt");
  const std::string plain = dir.read("Murel.TXT");
  ASSERT_GE(plain.size(), tail.size());
  expectSameBytes(tail, plain.substr(plain.size() - tail.size()),
                  "Murel.TXT's graph section");
  EXPECT_TRUE(dir.read("Murel.BBS").ends_with("\x0fSgraphs.bbs\n\x0fSbye\n"));
}

}  // namespace
}  // namespace murel::testing
