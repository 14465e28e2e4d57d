/*
 * Tests runView against a fake file system, with string streams standing in for standard output
 * and error. Each case checks the exit code and both streams, and for -o runs it also checks what
 * the fake file system holds afterwards. The last test runs the built program through popen to see
 * its real standard output and exit status.
 */
#include "view/view_main.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "fake_file_system.h"
#include "view/view_test_support.h"

namespace murel {
namespace {

using testing::FakeFileSystem;

// -1 marks a run that has not happened yet.
struct ViewRun {
  int code = -1;
  std::string out;
  std::string err;
};

ViewRun runWith(FakeFileSystem& fs, const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  ViewContext ctx{fs, out, err};
  ViewRun run;
  run.code = runView(args, ctx);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Per the tests, every format shows this as an "A" in 0x1E, which the terminal writes as
// "\x1b[0;93;44mA".
const std::string kBulletin =
    "\x0f"
    "F \x0c\x0b\x16\x01\x1e"
    "A\n";

TEST(RunView, FormatComesFromToOrTheOutputName) {
  // The file name may come before or after --to, and both the two-argument and "=" forms are
  // accepted.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"in.bbs"}, "\x1b[0;93;44mA"},
      {{"--to", "terminal", "in.bbs"}, "\x1b[0;93;44mA"},
      {{"--to=ansi", "in.bbs"}, "\x1b[0m\x1b[2J"},
      {{"in.bbs", "--to", "html"}, "<!DOCTYPE html>"},
  };
  for (const auto& [args, start] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    FakeFileSystem fs;
    fs.files["in.bbs"] = kBulletin;
    const ViewRun run = runWith(fs, args);
    EXPECT_EQ(kViewOk, run.code);
    EXPECT_EQ("", run.err);
    EXPECT_TRUE(run.out.starts_with(start)) << run.out;
  }

  // The output name decides the format case-insensitively, and any other extension, such as .txt,
  // falls back to the terminal format.
  const std::pair<std::string, std::string> outputs[] = {
      {"OUT.ANS", "\x1b[0m\x1b[2J"},
      {"site/stats.html", "<!DOCTYPE html>"},
      {"stats.htm", "<!DOCTYPE html>"},
      {"view.txt", "\x1b[0;93;44mA"},
  };
  for (const auto& [name, start] : outputs) {
    SCOPED_TRACE(name);
    FakeFileSystem fs;
    fs.files["in.bbs"] = kBulletin;
    const ViewRun run = runWith(fs, {"-o", name, "in.bbs"});
    EXPECT_EQ(kViewOk, run.code);
    EXPECT_EQ("", run.out);
    EXPECT_TRUE(fs.files[name].starts_with(start));
  }
}

TEST(RunView, SauceCarriesTheFileNameAndItsDate) {
  FakeFileSystem fs;
  fs.files["board/Murel.BBS"] = kBulletin;
  fs.modified["board/Murel.BBS"] = Date{2026, 12, 9};
  ASSERT_EQ(kViewOk, runWith(fs, {"-o", "m.ans", "board/Murel.BBS"}).code);
  const std::string& ansi = fs.files["m.ans"];
  // The SAUCE record is the last 128 bytes. The title follows the 7-byte "SAUCE00" id, padded with
  // spaces, and the date sits at offset 82.
  const std::string sauce = ansi.substr(ansi.size() - 128);
  EXPECT_EQ("SAUCE00Murel.BBS ", sauce.substr(0, 17));
  EXPECT_EQ("20261209", sauce.substr(82, 8));
}

TEST(RunView, BadCommandLinesExitTwoWithTheUsage) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no FILE given"},
      {{"a", "b"}, "one FILE only"},
      {{"--to", "pdf", "a"}, "unknown format 'pdf'"},
      {{"a", "--to"}, "--to needs a format"},
      {{"a", "-o"}, "-o needs a file name"},
      {{"-x", "a"}, "unknown option '-x'"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    FakeFileSystem fs;
    fs.files["a"] = kBulletin;
    const ViewRun run = runWith(fs, args);
    EXPECT_EQ(kViewUsageError, run.code);
    EXPECT_EQ("", run.out);
    // A usage error prints its message and then the usage text on standard error, with nothing on
    // standard output.
    EXPECT_TRUE(run.err.starts_with("murel2-view: " + message + "\nUsage: "))
        << run.err;
  }
  FakeFileSystem fs;
  const ViewRun version = runWith(fs, {"--version"});
  EXPECT_EQ(kViewOk, version.code);
  EXPECT_EQ("murel2-view v2.20\n", version.out);
  const ViewRun help = runWith(fs, {"--help"});
  EXPECT_EQ(kViewOk, help.code);
  EXPECT_TRUE(help.out.starts_with("Usage: murel2-view [--to"));
}

TEST(RunView, FileErrorsExitOne) {
  FakeFileSystem fs;
  // One byte past the 16 MiB cap is enough to trigger the size error.
  fs.files["big.bbs"] = std::string(16 * 1024 * 1024 + 1, 'x');
  fs.files["in.bbs"] = kBulletin;
  fs.failCreate.insert("locked.html");
  fs.failCommit.insert("full.html");
  fs.files["damaged.bbs"] = kBulletin;
  fs.failRead.insert("damaged.bbs");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"missing.bbs"},
       "murel2-view: cannot open missing.bbs: No such file or directory\n"},
      {{"big.bbs"},
       "murel2-view: big.bbs is larger than 16 MiB: no bulletin\n"},
      {{"damaged.bbs"},
       "murel2-view: cannot read damaged.bbs: Input/output error\n"},
      {{"-o", "locked.html", "in.bbs"},
       "murel2-view: cannot create locked.html: Permission denied\n"},
      {{"-o", "full.html", "in.bbs"},
       "murel2-view: cannot write full.html: No space left on device\n"},
  };
  // One fake file system serves every case, since the failure sets name different files.
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    const ViewRun run = runWith(fs, args);
    EXPECT_EQ(kViewFileError, run.code);
    EXPECT_EQ(message, run.err);
    EXPECT_EQ("", run.out);
  }
}

TEST(RunView, WarningsGoToStandardErrorAndTheRunSucceeds) {
  FakeFileSystem fs;
  // The unknown command at byte 1 plus 25 escape bytes should give 26 warnings. With kMaxWarnings
  // at 20, that leaves 6 counted as "more".
  fs.files["odd.bbs"] =
      "A\x16\x09"
      "B" +
      std::string(25, '\x1b');
  const ViewRun run = runWith(fs, {"odd.bbs"});
  EXPECT_EQ(kViewOk, run.code);
  EXPECT_TRUE(run.err.starts_with(
      "murel2-view: odd.bbs: byte 1: unknown AVATAR command ^V 0x09 "
      "skipped\n"));
  EXPECT_TRUE(run.err.ends_with("murel2-view: odd.bbs: 6 more warnings\n"));
  // Skipping the bad command still lets "B" follow "A" on the screen.
  EXPECT_NE(std::string::npos, run.out.find("AB"));
}

// The built program, for what only a process shows: bytes on its real
// standard output and the exit code.
TEST(ViewProgram, ShowsTheBulletinOnStandardOutput) {
  const std::string command = std::string(MUREL_VIEW_BINARY) + " " +
                              testdataFile("Murel.BBS").string() +
                              " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string out;
  char block[4096];
  while (const std::size_t got = std::fread(block, 1, sizeof block, pipe)) {
    out.append(block, got);
  }
  // pclose returns a wait status, so it is decoded with WIFEXITED and WEXITSTATUS.
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  // The first box corner, in yellow on blue.
  EXPECT_TRUE(out.starts_with("\x1b[0;93;44m\xe2\x95\x92"))
      << out.substr(0, 40);
  EXPECT_NE(std::string::npos, out.find("Ann"));
}

}  // namespace
}  // namespace murel
