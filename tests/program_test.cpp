// Runs of the built program: what only a process shows (exit codes, which
// stream a line goes to, which files exist afterwards).
#include <gtest/gtest.h>

#include "scratch_dir.h"

namespace murel::testing {
namespace {

constexpr Date kToday{2026, 12, 10};

TEST(Program, FinishedRunPrintsProgressOnStdoutAndClosingLinesOnStderr) {
  ScratchDir dir;
  dir.write("USER.BBS", "");
  const auto result = runProgram(dir, kToday);
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ(
      "\nMurel/2 v2.20 running on 2026-12-10\n"
      "Reading Murel.Cfg\n"
      "Using default colors.\n"
      "Reading User.BBS\n"
      "Creating information\n"
      "Writing Murel.BBS file\n",
      result.out);
  EXPECT_EQ(0u, result.err.find("Murel/2 v2.20 done.\n\nIf you use this FREE "
                                "program, drop a note of thanks to:\n\t"));
  EXPECT_TRUE(dir.exists("Murel.BBS"));
  EXPECT_TRUE(dir.exists("Murel.TXT"));
}

}  // namespace
}  // namespace murel::testing
