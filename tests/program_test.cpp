// Runs of the built program: what only a process shows (exit codes, which
// stream a line goes to, which files exist afterwards).
#include <gtest/gtest.h>

#include <filesystem>

#include "child_process.h"
#include "scratch_dir.h"

namespace murel::testing {
namespace {

constexpr Date kToday{2026, 12, 10};
constexpr std::string_view kHead =
    "\nMurel/2 v2.20 running on 2026-12-10\n"
    "Reading Murel.Cfg\n"
    "Using default colors.\n"
    "Reading User.BBS\n";

TEST(Program, FinishedRunPrintsProgressOnStdoutAndClosingLinesOnStderr) {
  ScratchDir dir;
  dir.write("USER.BBS", "");
  const auto result = runProgram(dir, kToday);
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ(
      std::string(kHead) + "Creating information\nWriting Murel.BBS file\n",
      result.out);
  EXPECT_EQ(0u, result.err.find("Murel/2 v2.20 done.\n\nIf you use this FREE "
                                "program, drop a note of thanks to:\n\t"));
  EXPECT_TRUE(dir.exists("Murel.BBS"));
  EXPECT_TRUE(dir.exists("Murel.TXT"));
}

TEST(Program, UsageRequestEndsBeforeTheBanner) {
  ScratchDir dir;
  const auto result = runProgram(dir, kToday, {"-?"});
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ(0u, result.out.find("\nUsage: Murel/2 [cfgfile]\n"));
  EXPECT_EQ("", result.err);
  EXPECT_FALSE(dir.exists("Murel.BBS"));
}

TEST(Program, AbsoluteConfigPathIsRead) {
  ScratchDir dir;
  dir.write("USER.BBS", "");
  dir.write("night.cfg", "OnExit MENU7\r\n");
  const std::string cfg = (dir.path() / "night.cfg").string();
  const auto result = runProgram(dir, kToday, {cfg});
  EXPECT_EQ(0, result.exitCode);
  EXPECT_NE(std::string::npos, result.out.find("Reading " + cfg + "\n"));
  EXPECT_EQ(std::string::npos, result.out.find("Using default colors."));
  const std::string color = dir.read("Murel.BBS");
  EXPECT_EQ("\x0fSMENU7\n", color.substr(color.size() - 8));
}

TEST(Program, FatalErrorsExitOneAndLeaveYesterdaysFiles) {
  {
    ScratchDir dir;
    const auto result = runProgram(dir, kToday);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(std::string(kHead) +
                  "\nCouldn't open USER.BBS file.\n"
                  "Are we in the wrong directory?\n"
                  "USER.BBS: No such file or directory\n",
              result.out);
    EXPECT_EQ("", result.err);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()))
        << "a directory without USER.BBS is left as it was";
  }
  {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "USER.BBS");
    const auto result = runProgram(dir, kToday);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_NE(std::string::npos, result.out.find("Couldn't open USER.BBS"));
  }
  {
    ScratchDir dir;
    dir.write("USER.BBS", "");
    std::filesystem::create_directory(dir.path() / "Murel.BBS");
    const auto result = runProgram(dir, kToday);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(std::string(kHead) +
                  "\nCouldn't create Murel.BBS file.\nNo disk space?\n"
                  "Murel.BBS: Is a directory\n",
              result.out);
    EXPECT_FALSE(dir.exists("Murel.TXT"));
  }
  {
    ScratchDir dir;
    dir.write("USER.BBS", "");
    dir.write("Murel.BBS", "yesterday");
    std::filesystem::create_directory(dir.path() / "Murel.TXT");
    const auto result = runProgram(dir, kToday);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(std::string(kHead) +
                  "\nCouldn't create Murel.TXT file.\nNo disk space?\n"
                  "Murel.TXT: Is a directory\n",
              result.out);
    EXPECT_EQ("yesterday", dir.read("Murel.BBS"));
    // USER.BBS, Murel.BBS and Murel.TXT: the run's lock leaves no file.
    EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(dir.path()),
                               std::filesystem::directory_iterator()))
        << "no temporary file is left behind";
  }
}

}  // namespace
}  // namespace murel::testing
