// Runs of the built program: what only a process shows (exit codes, which
// stream a line goes to, which files exist afterwards).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "child_process.h"
#include "scratch_dir.h"

namespace murel::testing {
namespace {

// Every run here is stamped with this date, and kHead's banner line depends on it.
constexpr Date kToday{2026, 12, 10};
// These are the lines every run prints before it makes anything; tests that append to kHead pin
// the whole of stdout, so a new line printed before this point breaks all of them.
constexpr std::string_view kHead =
    "\nMurel/2 v2.20 running on 2026-12-10\n"
    "Reading Murel.Cfg\n"
    "Using default colors.\n"
    "Reading User.BBS\n";

TEST(Program, FinishedRunPrintsProgressOnStdoutAndClosingLinesOnStderr) {
  ScratchDir dir;
  // An empty user file is enough for a finished run, which must still write both outputs.
  dir.write("USER.BBS", "");
  const auto result = runProgram(dir, kToday);
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ(
      std::string(kHead) + "Creating information\nWriting Murel.BBS file\n",
      result.out);
  // A find result of 0 pins that stderr starts with these closing lines, without fixing the text
  // after the tab.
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
  // No Murel.BBS shows that the run stopped before writing anything.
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
  // The expected string is exactly 8 bytes, so the OnExit value must be at the very end of the
  // bulletin.
  EXPECT_EQ("\x0fSMENU7\n", color.substr(color.size() - 8));
}

// Every entry of `dir` with its bytes ("<dir>" for a directory).
std::map<std::string, std::string> contents(const ScratchDir& dir) {
  // std::map keeps names sorted, so two listings compare equal whatever order directory_iterator
  // yields them in.
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // A marker instead of bytes, so a directory and a file never look alike in the comparison.
    entries[name] = entry.is_directory() ? "<dir>" : dir.read(name);
  }
  return entries;
}

// A fatal error leaves the board exactly as it was: yesterday's files, no
// empty bulletin, no temporary or lock file.
TEST(Program, FatalErrorsExitOneAndLeaveTheBoardAsItWas) {
  // Each case builds a board that fails, and gives the exact text that must follow kHead on
  // stdout.
  const struct {
    std::function<void(const ScratchDir&)> makeBoard;
    std::string message;
  } cases[] = {
      {[](const ScratchDir&) {},
       "\nCouldn't open USER.BBS file.\nAre we in the wrong directory?\n"
       "USER.BBS: No such file or directory\n"},
      {[](const ScratchDir& dir) {
         dir.write("USER.BBS", "");
         // A directory at the bulletin's name makes creating the bulletin fail.
         std::filesystem::create_directory(dir.path() / "Murel.BBS");
       },
       "\nCouldn't create Murel.BBS file.\nNo disk space?\n"
       "Murel.BBS: Is a directory\n"},
      {[](const ScratchDir& dir) {
         dir.write("USER.BBS", "");
         dir.write("Murel.BBS", "yesterday");
         // Here Murel.BBS can be written but Murel.TXT cannot; the comparison below proves
         // yesterday's Murel.BBS was not replaced before both outputs succeeded.
         std::filesystem::create_directory(dir.path() / "Murel.TXT");
       },
       "\nCouldn't create Murel.TXT file.\nNo disk space?\n"
       "Murel.TXT: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir;
    c.makeBoard(dir);
    // Taken before the run, so any file added, removed or changed afterwards, temporaries and lock
    // files included, fails the comparison.
    const auto before = contents(dir);
    const auto result = runProgram(dir, kToday);
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ(std::string(kHead) + c.message, result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(before, contents(dir));
  }
}

}  // namespace
}  // namespace murel::testing
