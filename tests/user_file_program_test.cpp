// Runs of the built program on boards whose user file cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "child_process.h"
#include "scratch_dir.h"

namespace murel::testing {
namespace {

namespace fs = std::filesystem;

constexpr Date kToday{2026, 12, 10};

TEST(UserFileProgram, UserFileThatIsNotAReadableFileIsFatal) {
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> makeBoard;
    std::string reason;
  };
  const Case cases[] = {
      {"missing", [](const ScratchDir&) {}, "No such file or directory"},
      {"directory",
       [](const ScratchDir& dir) {
         fs::create_directory(dir.path() / "USER.BBS");
       },
       "Is a directory"},
      {"dangling link",
       [](const ScratchDir& dir) {
         fs::create_symlink("gone.bbs", dir.path() / "USER.BBS");
       },
       "No such file or directory"},
      {"FIFO, which must not hang the run",
       [](const ScratchDir& dir) {
         ASSERT_EQ(0, ::mkfifo((dir.path() / "USER.BBS").c_str(), 0666));
       },
       "a FIFO, not a regular file"},
      // Opens as a regular file, then fails to read: a read error is no
      // end of file, and a partial board must not replace yesterday's.
      {"read error",
       [](const ScratchDir& dir) {
         fs::create_symlink("/proc/self/mem", dir.path() / "USER.BBS");
       },
       "Input/output error"},
  };
  for (const auto& [what, makeBoard, reason] : cases) {
    SCOPED_TRACE(what);
    ScratchDir dir;
    makeBoard(dir);
    const ProgramResult result = runProgram(dir, kToday);
    EXPECT_EQ(1, result.exitCode);
    const std::string message =
        "Reading User.BBS\n"
        "\nCouldn't open USER.BBS file.\nAre we in the wrong directory?\n"
        "USER.BBS: " +
        reason + "\n";
    ASSERT_GE(result.out.size(), message.size());
    EXPECT_EQ(message, result.out.substr(result.out.size() - message.size()));
    EXPECT_FALSE(dir.exists("Murel.BBS"));
    EXPECT_FALSE(dir.exists("Murel.TXT"));
  }
}

}  // namespace
}  // namespace murel::testing
