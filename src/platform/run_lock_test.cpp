#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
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
  const std::string path = (dir.path() / "murel.lck").string();
  std::unique_ptr<RunLock> first;
  ASSERT_EQ(LockStatus::held, disk.lockRun(path, milliseconds(0), first));

  std::unique_ptr<RunLock> second;
  EXPECT_EQ(LockStatus::busy, disk.lockRun(path, milliseconds(0), second));
  EXPECT_EQ(LockStatus::busy, disk.lockRun(path, milliseconds(100), second));
  EXPECT_EQ(nullptr, second);

  std::thread release([&first] {
    std::this_thread::sleep_for(milliseconds(200));
    first.reset();
  });
  EXPECT_EQ(LockStatus::held, disk.lockRun(path, milliseconds(30000), second));
  release.join();
  EXPECT_NE(nullptr, second);
  second.reset();
  EXPECT_TRUE(dir.exists("murel.lck")) << "the lock file is never removed";
}

TEST(RunLock, LockFileThatCannotBeOpenedIsReportedNotWaitedFor) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  std::unique_ptr<RunLock> lock;
  EXPECT_EQ(LockStatus::unavailable,
            disk.lockRun((dir.path() / "gone" / "murel.lck").string(),
                         milliseconds(30000), lock));
  EXPECT_EQ(nullptr, lock);
}

TEST(RunLock, FifoUnderTheLockNameDoesNotHangTheRun) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  const std::string path = (dir.path() / "murel.lck").string();
  ASSERT_EQ(0, ::mkfifo(path.c_str(), 0666));
  std::unique_ptr<RunLock> lock;
  EXPECT_EQ(LockStatus::held, disk.lockRun(path, milliseconds(0), lock));
}

}  // namespace
}  // namespace murel
