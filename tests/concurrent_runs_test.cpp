// Runs that overlap in one board directory: a night event and a sysop
// starting the program by hand at the same moment.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "board_files.h"
#include "child_process.h"
#include "fake_file_system.h"
#include "platform/real_file_system.h"
#include "run/run.h"

namespace murel::testing {
namespace {

using std::chrono::milliseconds;

class HeldElsewhere : public FakeFileSystem {
 public:
  int lockCalls = 0;
  LockStatus status = LockStatus::busy;
  LockStatus lockRun(const std::string&, milliseconds,
                     std::unique_ptr<RunLock>&, std::string& error) override {
    ++lockCalls;
    error = "Permission denied";
    return status;
  }
};

// Busy past the wait, or not to be had at all: either way the run stops
// before it touches the board, and never works unlocked.
TEST(ConcurrentRuns, RunWithoutTheLockStopsBeforeTouchingTheBoard) {
  const struct {
    LockStatus status;
    int lockCalls;
    std::string message;
  } cases[] = {
      {LockStatus::busy, 2,
       "Another Murel/2 run is working in this directory, waiting for it.\n"
       "\nAnother Murel/2 run is still working in this directory.\n"
       "Gave up waiting, nothing was changed.\n"},
      {LockStatus::unavailable, 1,
       "\nCouldn't lock this directory for the run, nothing was changed.\n"
       "Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    HeldElsewhere fs;
    fs.status = c.status;
    fs.files["USER.BBS"] = userRecord("Ann", 3, 4, 5);
    fs.files["Murel.BBS"] = "yesterday";
    std::ostringstream out;
    std::ostringstream err;
    RunContext ctx(fs, out, err, Date{2026, 12, 10});
    EXPECT_EQ(1, run({}, ctx));
    EXPECT_EQ("\nMurel/2 v2.20 running on 2026-12-10\n" + c.message, out.str());
    EXPECT_EQ("", err.str());
    EXPECT_EQ(c.lockCalls, fs.lockCalls);
    EXPECT_EQ("yesterday", fs.files["Murel.BBS"]);
    EXPECT_EQ(2u, fs.files.size());
  }
}

// The lock is on the board directory itself, so a run of the board's
// account waits for root's run as for its own.
TEST(ConcurrentRuns, RunWaitsForAnotherAccountsHolderAndThenFinishes) {
  ScratchDir dir;
  dir.write("USER.BBS", userRecord("Ann", 3, 4, 5));
  openToEverybody(dir);
  RealFileSystem disk;
  std::unique_ptr<RunLock> held;
  std::string error;
  ASSERT_EQ(LockStatus::held,
            disk.lockRun(dir.path().string(), milliseconds(0), held, error));
  // Held long enough that even a slow, sanitized start of the program
  // meets the lock taken.
  std::thread release([&held] {
    std::this_thread::sleep_for(milliseconds(2500));
    held.reset();
  });
  ChildOptions options;
  options.unprivileged = true;
  const auto result = runChild(dir, Date{2026, 12, 10}, options);
  release.join();
  EXPECT_EQ(0, result.exitCode) << result.out;
  EXPECT_NE(std::string::npos,
            result.out.find("\nMurel/2 v2.20 running on 2026-12-10\n"
                            "Another Murel/2 run is working in this "
                            "directory, waiting for it.\nReading Murel.Cfg\n"));
  EXPECT_TRUE(dir.exists("Murel.BBS"));
}

// Every run appends its own day to the history. Runs that read the history
// while another rewrites it would drop each other's lines, and a shared
// murel.$$T would mix two files into one.
TEST(ConcurrentRuns, OverlappingRunsKeepEveryHistoryLine) {
  constexpr int kBatches = 10;
  constexpr unsigned kRunsPerBatch = 12;  // fewer than the 15 lines kept
  int overlapping = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    SCOPED_TRACE(batch);
    ScratchDir dir;
    std::string users;
    for (std::uint16_t i = 0; i < 40; ++i) {
      users += userRecord("User " + std::to_string(i),
                          static_cast<std::uint16_t>(10 + i), 100u * i, 7u);
    }
    dir.write("USER.BBS", users);
    dir.write("BBSTAT01.BBS", nodeStats(1234, 5678, 9012));
    dir.write("Murel.Cfg",
              "Graph On\r\nOnExit MENU\r\nGraphOut Graphs.BBS\r\n");
    std::vector<pid_t> children;
    for (unsigned day = 1; day <= kRunsPerBatch; ++day) {
      // Days of a year the real clock never shows, so that no run takes the
      // history for one already written today.
      const pid_t child = startChild(dir, Date{2031, 3, day}, {});
      ASSERT_GT(child, 0);
      children.push_back(child);
    }
    for (const pid_t child : children) {
      const auto result = finishChild(child);
      EXPECT_EQ(0, result.exitCode);
      ++overlapping;
    }
    std::istringstream history(dir.read("murel.nfo"));
    std::set<std::string> dates;
    std::string line;
    while (std::getline(history, line)) {
      ASSERT_EQ(41u, line.size()) << line;
      EXPECT_EQ('\r', line.back());
      dates.insert(line.substr(0, 8));
    }
    EXPECT_EQ(kRunsPerBatch, dates.size()) << dir.read("murel.nfo");
    EXPECT_FALSE(dir.exists("murel.$$T"));
    const std::string color = dir.read("Murel.BBS");
    EXPECT_EQ("\x0fSMENU\n", color.substr(color.size() - 7));
  }
  std::cout << "[ figures  ] overlapping runs: " << overlapping << " in "
            << kBatches << " batches\n";
}

}  // namespace
}  // namespace murel::testing
