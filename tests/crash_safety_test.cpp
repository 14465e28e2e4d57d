// A run killed at any moment, as a power cut or an impatient sysop would
// stop it, leaves every file whole: the history keeps each line it held,
// and each bulletin is either the one from before or the finished new one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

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

  // How long a whole run takes on this disk, so that the kills spread over
  // all of it, the syncs and renames at its end included.
  std::vector<double> runMs;
  for (int i = 0; i < 5; ++i) {
    ScratchDir calibration;
    copyBoard(live, calibration);
    const auto started = Clock::now();
    ASSERT_EQ(0, runChild(calibration, runDay(0), {}).exitCode);
    runMs.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - started)
            .count());
  }
  std::sort(runMs.begin(), runMs.end());
  std::uniform_real_distribution<double> delayMs(0.0, runMs[2] * 1.1);

  int kills = 0;
  int finishedFirst = 0;
  int appendedOnly = 0;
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
    std::this_thread::sleep_for(
        std::chrono::duration<double, std::milli>(delayMs(random)));
    ::kill(child, SIGKILL);
    const auto result = finishChild(child);
    if (result.signal == SIGKILL) {
      ++kills;
    } else {
      ++finishedFirst;
      ASSERT_EQ(0, result.exitCode);
    }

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
  std::cout << "[ figures  ] kills survived with no line lost: " << kills
            << " (a run takes " << runMs[2] << " ms; " << finishedFirst
            << " runs finished before their kill, " << appendedOnly
            << " kills between the append and the trim)\n";
}

}  // namespace
}  // namespace murel::testing
