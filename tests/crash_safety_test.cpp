// A run killed at any moment, as a power cut or an impatient sysop would
// stop it, leaves every file whole: the history keeps each line it held,
// and each bulletin is either the one from before or the finished new one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "board_files.h"
#include "child_process.h"
#include "graph_board.h"

namespace murel::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A different day for every run, none of them one the real clock shows.
Date runDay(int run) {
  return Date{2040u + static_cast<unsigned>(run / 336),
              1u + static_cast<unsigned>(run / 28 % 12),
              1u + static_cast<unsigned>(run % 28)};
}

// The median time of `runs` whole runs on copies of `board`, so that kills
// can spread over all of a run, the syncs and renames at its end included.
// A run that fails fails the test.
double medianRunMs(const ScratchDir& board, const Date& today,
                   const ChildOptions& options, int runs) {
  std::vector<double> runMs;
  for (int i = 0; i < runs; ++i) {
    ScratchDir calibration;
    copyBoard(board, calibration);
    const auto started = Clock::now();
    EXPECT_EQ(0, runChild(calibration, today, options).exitCode);
    runMs.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - started)
            .count());
  }
  std::sort(runMs.begin(), runMs.end());
  return runMs[runMs.size() / 2];
}

TEST(CrashSafety, KilledRunsNeverLoseAHistoryLineNorTearABulletin) {
  constexpr int kKillsWanted = 300;
  constexpr int kMostRuns = 1000;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("random seed " + std::to_string(seed));

  ScratchDir live;
  writeGraphBoard(live);
  // Today's files come from the same run left alone on a copy. Where a
  // memory file system is at hand the copy lives there: it gives the same
  // bytes without the cost of syncing each file.
  const bool memoryDisk = std::filesystem::is_directory("/dev/shm") &&
                          ::access("/dev/shm", W_OK) == 0;
  const auto referenceParent = memoryDisk
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path();

  const double runMs = medianRunMs(live, runDay(0), {}, 5);
  ASSERT_FALSE(::testing::Test::HasFailure());
  // The kills spread over a whole run. A run's length drifts with the load
  // of the machine, so the window follows it: it shrinks while runs finish
  // before their kill and grows while every kill lands.
  double windowMs = runMs * 1.1;

  int kills = 0;
  int finishedFirst = 0;
  int appendedOnly = 0;
  std::size_t mostLeftovers = 0;
  for (int runIndex = 0; runIndex < kMostRuns && kills < kKillsWanted;
       ++runIndex) {
    const Date today = runDay(runIndex);
    SCOPED_TRACE("run " + std::to_string(runIndex));
    const Snapshot before = snapshot(live);

    ScratchDir reference(referenceParent);
    copyBoard(live, reference);
    const auto clean = runChild(reference, today, {});
    ASSERT_EQ(0, clean.exitCode) << clean.out << clean.err;
    const Snapshot after = snapshot(reference);
    const std::string& newHistory = *after.at("murel.nfo");
    const std::string appended =
        *before.at("murel.nfo") + newHistory.substr(newHistory.size() - 42);

    const pid_t child = startChild(live, today, {});
    // Never signal a child that is not there: kill(-1, ...) reaches every
    // process the tests may signal.
    ASSERT_GT(child, 0) << "murel2 did not start";
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(
        std::uniform_real_distribution<double>(0.0, windowMs)(random)));
    ::kill(child, SIGKILL);
    const auto result = finishChild(child);
    if (result.signal == SIGKILL) {
      ++kills;
      windowMs = std::min(windowMs * 1.02, runMs * 3);
    } else {
      ++finishedFirst;
      ASSERT_EQ(0, result.exitCode);
      windowMs = std::max(windowMs * 0.95, runMs * 0.1);
    }
    // Each run removes what the killed one before it left, so the
    // temporary files never pile up.
    mostLeftovers = std::max(mostLeftovers, leftoverTemporaries(live).size());

    const Snapshot now = snapshot(live);
    for (const auto& name : kRunOutputs) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(now.at(name).has_value()) << "the file is gone";
      const bool isOld = now.at(name) == before.at(name);
      const bool isNew = now.at(name) == after.at(name);
      const bool isAppended = name == "murel.nfo" && *now.at(name) == appended;
      ASSERT_TRUE(isOld || isNew || isAppended)
          << now.at(name)->size() << " bytes:\n"
          << *now.at(name);
      if (isAppended && !isNew) {
        ++appendedOnly;
      }
    }
    ASSERT_TRUE(isWholeHistory(*now.at("murel.nfo")));
  }
  EXPECT_GE(kills, kKillsWanted);
  // The three outputs and murel.$$T of the last killed run, at most.
  EXPECT_LE(mostLeftovers, 4u);
  std::cout << "[ figures  ] kills survived with no line lost: " << kills
            << " (a run takes " << runMs << " ms; " << finishedFirst
            << " runs finished before their kill, " << appendedOnly
            << " kills between the append and the trim; at most "
            << mostLeftovers << " temporary files left at a time)\n";
}

// In a container every run is process 1, so temporary files named after the
// process would be the same every night: one killed run would then lock out
// every later one. Runs here are killed as process 1 of a new namespace.
TEST(CrashSafety, RunsKilledAsProcessOneNeverLockOutTheNext) {
  if (std::system("unshare --pid --fork --kill-child true >/dev/null 2>&1") !=
      0) {
    GTEST_SKIP() << "cannot make a process id namespace here";
  }
  constexpr int kKills = 40;
  ScratchDir live;
  writeGraphBoard(live);
  ChildOptions options;
  options.wrapper = {"unshare", "--pid", "--fork", "--kill-child"};
  options.realClock = true;
  options.capture = false;
  const double runMs = medianRunMs(live, runDay(0), options, 1);
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::mt19937 random(std::random_device{}());
  int kills = 0;
  int leftFiles = 0;
  for (int i = 0; i < kKills; ++i) {
    const pid_t child = startChild(live, runDay(i), options);
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(
        std::uniform_real_distribution<double>(0.0, runMs)(random)));
    ::kill(child, SIGKILL);
    kills += finishChild(child).signal == SIGKILL ? 1 : 0;
    leftFiles += leftoverTemporaries(live).empty() ? 0 : 1;
  }
  // Otherwise nothing here tried what a killed run leaves behind.
  EXPECT_GT(leftFiles, 0);
  options.capture = true;
  const ChildResult last = runChild(live, runDay(kKills), options);
  EXPECT_EQ(0, last.exitCode) << last.out;
  EXPECT_TRUE(leftoverTemporaries(live).empty());
  EXPECT_TRUE(isWholeHistory(live.read("murel.nfo")));
  std::cout << "[ figures  ] runs killed as process 1: " << kills << " of "
            << kKills << ", " << leftFiles
            << " of them leaving temporary files\n";
}

// The night that begins a new week and a new month renames the most files:
// the last period's bulletins, both snapshot files and the bulletins of
// each period. A run killed anywhere in it leaves each file whole, and the
// same night run again ends exactly as an undisturbed run does.
TEST(CrashSafety, KilledPeriodRunIsFinishedByTheNextRun) {
  constexpr int kKillsWanted = 40;
  constexpr int kMostRuns = 200;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("random seed " + std::to_string(seed));
  const std::vector<std::string> outputs = {
      "Murel.BBS",   "Murel.TXT",   "murel.wks",   "murel.wkl",   "murel.mos",
      "murel.mol",   "MurelWk.BBS", "MurelWk.TXT", "MurelLw.BBS", "MurelLw.TXT",
      "MurelMo.BBS", "MurelMo.TXT", "MurelLm.BBS", "MurelLm.TXT"};
  const auto users = [](unsigned night) {
    std::string bytes;
    for (unsigned i = 0; i < 40; ++i) {
      bytes += userRecord("Caller " + std::to_string(i), 5 + i * 3 + night * i,
                          1000u * i + night * 7, 2000u * (40 - i) + night);
    }
    return bytes;
  };
  // Saturday and Sunday, the last nights of a week and of a month; Monday,
  // 1 October 2035, begins both anew.
  ScratchDir board;
  board.write("Murel.Cfg", "Weekly On\r\nMonthly On\r\nOmit Caller 3\r\n");
  const Date weekend[] = {{2035, 9, 30}, {2035, 10, 1}};
  for (unsigned night = 0; night < 2; ++night) {
    board.write("USER.BBS", users(night));
    ASSERT_EQ(0, runChild(board, weekend[night], {}).exitCode);
  }
  board.write("USER.BBS", users(2));
  const Date monday{2035, 10, 2};
  const Snapshot before = snapshot(board, outputs);

  ScratchDir reference;
  copyBoard(board, reference);
  const double runMs = medianRunMs(board, monday, {}, 3);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const auto clean = runChild(reference, monday, {});
  ASSERT_EQ(0, clean.exitCode) << clean.out;
  ASSERT_NE(std::string::npos, clean.out.find("A new week"));
  ASSERT_NE(std::string::npos, clean.out.find("A new month"));
  const Snapshot after = snapshot(reference, outputs);
  std::uniform_real_distribution<double> delayMs(0.0, runMs * 1.1);

  int kills = 0;
  for (int runIndex = 0; runIndex < kMostRuns && kills < kKillsWanted;
       ++runIndex) {
    SCOPED_TRACE("run " + std::to_string(runIndex));
    ScratchDir dir;
    copyBoard(board, dir);
    const pid_t child = startChild(dir, monday, {});
    std::this_thread::sleep_for(
        std::chrono::duration<double, std::milli>(delayMs(random)));
    ::kill(child, SIGKILL);
    if (finishChild(child).signal == SIGKILL) {
      ++kills;
    }
    const Snapshot killed = snapshot(dir, outputs);
    for (const auto& name : outputs) {
      ASSERT_TRUE(killed.at(name) == before.at(name) ||
                  killed.at(name) == after.at(name))
          << name << " is neither the old nor the new file";
    }
    const auto again = runChild(dir, monday, {});
    ASSERT_EQ(0, again.exitCode) << again.out;
    ASSERT_EQ(after, snapshot(dir, outputs)) << again.out;
    ASSERT_EQ(std::vector<std::string>{}, leftoverTemporaries(dir));
  }
  EXPECT_GE(kills, kKillsWanted);
  std::cout << "[ figures  ] killed period runs finished by the next run: "
            << kills << " (a run takes " << runMs << " ms)\n";
}

}  // namespace
}  // namespace murel::testing
