/*
 * Checks RunLock through RealFileSystem::lockRun on a board directory. lockRun reports held with a
 * lock object, busy while another holder keeps it, or unavailable when the directory cannot be
 * locked, waiting up to the given time. Destroying the RunLock releases it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/real_file_system.h"
#include "scratch_dir.h"

namespace murel {
namespace {

using std::chrono::milliseconds;

// flock() locks belong to an open file, so two lockRun calls in one process
// contend just as two processes do.
TEST(RunLock, SecondHolderWaitsUntilTheFirstLetsGo) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  const std::string board = dir.path().string();
  std::string error;
  std::unique_ptr<RunLock> first;
  ASSERT_EQ(LockStatus::held,
            disk.lockRun(board, milliseconds(0), first, error));

  std::unique_ptr<RunLock> second;
  EXPECT_EQ(LockStatus::busy,
            disk.lockRun(board, milliseconds(0), second, error));
  EXPECT_EQ(LockStatus::busy,
            disk.lockRun(board, milliseconds(100), second, error));
  // A busy result leaves the lock argument empty.
  EXPECT_EQ(nullptr, second);

  std::thread release([&first] {
    // Released after 200 ms, well inside the second call's 30 s wait, so that call must end held.
    std::this_thread::sleep_for(milliseconds(200));
    first.reset();
  });
  EXPECT_EQ(LockStatus::held,
            disk.lockRun(board, milliseconds(30000), second, error));
  release.join();
  EXPECT_NE(nullptr, second);
  second.reset();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()))
      << "the lock leaves nothing in the board directory";
}

TEST(RunLock, DirectoryThatCannotBeLockedIsReportedNotWaitedFor) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  std::unique_ptr<RunLock> lock;
  std::string error;
  EXPECT_EQ(LockStatus::unavailable,
            disk.lockRun((dir.path() / "gone").string(), milliseconds(30000),
                         lock, error));
  EXPECT_EQ(nullptr, lock);
  // The system's message for the missing directory comes back at once, not after the 30 s wait.
  EXPECT_EQ("No such file or directory", error);
}

}  // namespace
}  // namespace murel
