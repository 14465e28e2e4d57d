// Outputs that cannot be written: a full disk (a lowered file size limit),
// permissions, names held by directories. Whatever fails, each output is
// left as yesterday's or today's whole file and the failure is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "board_files.h"
#include "child_process.h"
#include "fake_file_system.h"
#include "graph_board.h"
#include "run/run.h"

namespace murel::testing {
namespace {

namespace fs = std::filesystem;

// How each output names itself in the message of a failed write.
std::string messageName(const std::string& output) {
  // Only the history differs: it is stored as murel.nfo but messages spell it Murel.NFO.
  return output == "murel.nfo" ? "Murel.NFO" : output;
}

// Runs in-process on the fake disk. In every case the run returns 1 and reports the history
// failure, yet both bulletins are still committed and nothing is written to err.
TEST(FaultInjection, HistoryThatCannotBeWrittenFailsTheRunAfterTheBulletins) {
  const std::string twoDays =
      "20261207    700  900  400\r\n20261208    800  950  431\r\n";
  const struct {
    const char* what;
    bool history;  // whether murel.nfo exists
    std::set<std::string> failCreate;
    std::set<std::string> failCommit;
    // Only a part of the output, looked up with find rather than compared whole; the first two
    // cases differ only in whether a history already exists.
    const char* message;
  } cases[] = {
      {"first line cannot be written",
       false,
       {"murel.nfo"},
       {},
       "Error opening Murel.NFO, for append.\n"
       "Murel will not generate any graph information\n"},
      {"new line cannot be appended",
       true,
       {"murel.nfo"},
       {},
       "Error opening Murel.NFO, for append.\n"
       "Murel/2 will not generate any graph information\n"},
      {"trimmed history cannot be written",
       true,
       {},
       {"murel.nfo"},
       "\tCannot open temporary file. Not enough space?\n"
       "\tMurel.NFO will not be correctly updated!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem disk;
    disk.files["USER.BBS"] = userRecord("Ann", 3, 4, 5);
    disk.files["Murel.Cfg"] = "Graph On\r\n";
    if (c.history) {
      disk.files["murel.nfo"] = twoDays;
    }
    disk.failCreate = c.failCreate;
    disk.failCommit = c.failCommit;
    std::ostringstream out;
    std::ostringstream err;
    RunContext ctx(disk, out, err, Date{2026, 12, 10});
    EXPECT_EQ(1, run({}, ctx));
    EXPECT_NE(std::string::npos, out.str().find(c.message)) << out.str();
    EXPECT_EQ("", err.str()) << "no closing lines after a failed output";
    EXPECT_EQ(1u, disk.files.count("Murel.BBS"));
    EXPECT_EQ(1u, disk.files.count("Murel.TXT"));
  }
}

// The run's own writes fail with EFBIG once a file would grow past the
// limit, the way a full disk fails them. Swept across the sizes of all
// outputs, each of them fails in turn, some of them partway through.
TEST(FaultInjection, FullDiskLeavesEachOutputYesterdaysOrTodaysWhole) {
  ScratchDir board;
  writeGraphBoard(board);
  const Snapshot before = snapshot(board);

  ScratchDir reference;
  copyBoard(board, reference);
  const auto clean = runChild(reference, kGraphBoardToday, {});
  ASSERT_EQ(0, clean.exitCode) << clean.out;
  const Snapshot after = snapshot(reference);
  // The old history plus only the new last line: 42 bytes from offset 588 of the reference. Its
  // 630 bytes grow to 672, the state after the append has landed but before the trim.
  const std::string appended =
      *before.at("murel.nfo") + after.at("murel.nfo")->substr(14 * 42, 42);
  ASSERT_NE(before.at("murel.nfo"), after.at("murel.nfo"));

  // Fixed small limits plus sizes around each output's old and new length: a 630-byte file adds
  // 589, 610, 629, 630, 631 and 650. max clamps negative results to 0, and the set drops
  // duplicates.
  std::set<std::uint64_t> limits = {0, 1, 64};
  for (const auto& [name, bytes] : after) {
    for (const std::uint64_t size : {before.at(name)->size(), bytes->size()}) {
      for (const int delta : {-41, -20, -1, 0, 1, 20}) {
        limits.insert(static_cast<std::uint64_t>(std::max<std::int64_t>(
            0, static_cast<std::int64_t>(size) + delta)));
      }
    }
  }
  std::size_t largest = 0;
  for (const auto& [name, bytes] : after) {
    largest = std::max(largest, bytes->size());
  }
  // A coarse sweep every 256 bytes up to past the largest new output, so limits between the
  // targeted sizes are tried too.
  for (std::uint64_t limit = 0; limit <= largest + 256; limit += 256) {
    limits.insert(limit);
  }

  int failedRuns = 0;
  std::map<std::string, int> failures;
  for (const std::uint64_t limit : limits) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    ScratchDir dir;
    copyBoard(board, dir);
    ChildOptions options;
    options.fileSizeLimit = limit;
    const auto result = runChild(dir, kGraphBoardToday, options);
    // A limit may fail the run but must not crash it or have it killed by a signal.
    ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 1)
        << "signal " << result.signal << "\n"
        << result.out << result.err;
    const Snapshot now = snapshot(dir);
    bool allNew = true;
    for (const auto& name : kRunOutputs) {
      SCOPED_TRACE(name);
      const bool isNew = now.at(name) == after.at(name);
      const bool isOld = now.at(name) == before.at(name);
      const bool isAppended = name == "murel.nfo" && now.at(name) == appended;
      EXPECT_TRUE(isNew || isOld || isAppended)
          << (now.at(name) ? now.at(name)->size() : 0) << " bytes";
      if (isNew) {
        continue;
      }
      allNew = false;
      // Any output left short of its new form must come with a failed run.
      EXPECT_EQ(1, result.exitCode);
      // The graphs are drawn from the history: without its new line there
      // are none to write, and only the history's failure is reported.
      if (name == "Graphs.BBS" &&
          now.at("murel.nfo") != after.at("murel.nfo")) {
        continue;
      }
      // Counts, per output, the runs in which it was not written and its own failure was reported.
      ++failures[name];
      EXPECT_NE(std::string::npos, result.out.find(messageName(name)))
          << result.out;
    }
    if (allNew) {
      EXPECT_EQ(0, result.exitCode) << result.out;
    } else {
      ++failedRuns;
    }
    // Checked after every run, whether it failed or not.
    EXPECT_EQ(std::vector<std::string>{}, leftoverTemporaries(dir));
  }
  // Shows the sweep is wide enough: each output must have failed in at least one run.
  for (const auto& name : kRunOutputs) {
    EXPECT_GT(failures[name], 0) << name << " never failed to be written";
  }
  std::cout << "[ figures  ] full-disk injections: " << limits.size()
            << " runs, " << failedRuns << " of them failing an output\n";
}

// A directory takes the output's name. Blocking Graphs.BBS only costs the graph and the run still
// exits 0; blocking the history or murel.$$T fails the run. Both bulletins are still rewritten in
// every case.
TEST(FaultInjection, OutputNamesHeldByDirectories) {
  const struct {
    const char* directory;
    int exitCode;
    const char* message;
  } cases[] = {
      {"Graphs.BBS", 0,
       "\tUnable to open Graphs.BBS (GraphOut), no graph "
       "written.\n"},
      {"murel.nfo", 1, "Error opening Murel.NFO, for append.\n"},
      {"murel.$$T", 1, "\tCannot open temporary file. Not enough space?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    ScratchDir dir;
    writeGraphBoard(dir);
    // The file must be removed first, because create_directory does not replace an existing file.
    fs::remove(dir.path() / c.directory);
    fs::create_directory(dir.path() / c.directory);
    const Snapshot before = snapshot(dir);
    const auto result = runChild(dir, kGraphBoardToday, {});
    EXPECT_EQ(c.exitCode, result.exitCode) << result.out;
    EXPECT_NE(std::string::npos, result.out.find(c.message)) << result.out;
    EXPECT_TRUE(fs::is_directory(dir.path() / c.directory));
    EXPECT_NE(before.at("Murel.BBS"), dir.read("Murel.BBS"));
    EXPECT_NE(before.at("Murel.TXT"), dir.read("Murel.TXT"));
  }
}

// Root passes every permission check, so these run as "nobody" there.
TEST(FaultInjection, PermissionsThatStopTheRun) {
  // Skips with the given reason when permissions cannot stop the program here.
  std::string why;
  if (!permissionsCanStopTheProgram(why)) {
    GTEST_SKIP() << why;
  }
  const struct {
    const char* what;
    const char* file;  // taken away from the run; nullptr: the directory
    fs::perms perms;
    int exitCode;
    const char* message;
  } cases[] = {
      {"read-only board directory", nullptr,
       fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
           fs::perms::others_exec,
       1, "\nCouldn't create Murel.BBS file.\nNo disk space?\n"},
      {"unreadable user file", "USER.BBS", fs::perms::owner_write, 1,
       "\nCouldn't open USER.BBS file.\nAre we in the wrong directory?\n"},
      {"read-only history", "murel.nfo",
       fs::perms::owner_read | fs::perms::others_read, 1,
       "Error opening Murel.NFO, for append.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    writeGraphBoard(dir);
    openToEverybody(dir);
    // Taken before the permission change, while every file can still be read.
    const Snapshot before = snapshot(dir);
    fs::permissions(c.file ? dir.path() / c.file : dir.path(), c.perms);
    ChildOptions options;
    options.unprivileged = true;
    const auto result = runChild(dir, kGraphBoardToday, options);
    // Gives the directory full permissions again as soon as the run ends; the file permissions set
    // above stay as they were.
    fs::permissions(dir.path(), fs::perms::all);
    EXPECT_EQ(c.exitCode, result.exitCode) << result.out;
    EXPECT_NE(std::string::npos, result.out.find(c.message)) << result.out;
    const Snapshot now = snapshot(dir);
    // A run stopped by permissions must leave the history byte for byte as it was.
    EXPECT_EQ(before.at("murel.nfo"), now.at("murel.nfo"));
    EXPECT_EQ(before.at("Graphs.BBS"), now.at("Graphs.BBS"))
        << "a failed run keeps yesterday's graphs";
    EXPECT_EQ(std::vector<std::string>{}, leftoverTemporaries(dir));
  }
}

}  // namespace
}  // namespace murel::testing
