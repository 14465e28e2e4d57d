// Runs of the built program on boards whose user file cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "scratch_dir.h"

namespace murel::testing {
namespace {

namespace fs = std::filesystem;

constexpr Date kToday{2026, 12, 10};

TEST(UserFileProgram, UserFileThatIsNotAReadableFileIsFatal) {
  const std::pair<const char*, std::function<void(const ScratchDir&)>> cases[] =
      {
          {"missing", [](const ScratchDir&) {}},
          {"directory",
           [](const ScratchDir& dir) {
             fs::create_directory(dir.path() / "USER.BBS");
           }},
          {"dangling link",
           [](const ScratchDir& dir) {
             fs::create_symlink("gone.bbs", dir.path() / "USER.BBS");
           }},
      };
  for (const auto& [what, makeBoard] : cases) {
    SCOPED_TRACE(what);
    ScratchDir dir;
    makeBoard(dir);
    const ProgramResult result = runProgram(dir, kToday);
    EXPECT_EQ(1, result.exitCode);
    const std::string message =
        "Reading User.BBS\n"
        "\nCouldn't open USER.BBS file.\nAre we in the wrong directory?\n";
    ASSERT_GE(result.out.size(), message.size());
    EXPECT_EQ(message, result.out.substr(result.out.size() - message.size()));
    EXPECT_FALSE(dir.exists("Murel.BBS"));
    EXPECT_FALSE(dir.exists("Murel.TXT"));
  }
}

}  // namespace
}  // namespace murel::testing
