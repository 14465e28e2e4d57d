/*
 * Tests runView end to end through its argument list. Each test fills a file system with input,
 * calls runWith to collect the exit code and both output streams, and compares them with expected
 * prefixes or exact messages. The cases cover how the output format is chosen, the SAUCE title and
 * date, input detection, continuous ANSI, usage errors, file errors and warning limits. The
 * ViewProgram tests instead start the built binary as a process, to check its real standard
 * output, its exit status and that its ANSI output converts back to the same bytes.
 */
#include "view/run_view.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fake_file_system.h"
#include "view/view_test_support.h"

namespace murel {
namespace {

using testing::FakeFileSystem;

struct ViewRun {
  // -1 matches none of the view exit codes, so a run whose code was never set cannot pass as a
  // success or as an error.
  int code = -1;
  std::string out;
  std::string err;
};

// The string streams live only inside this call, so their text is copied into the returned ViewRun
// before they go away.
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

// A short AVATAR bulletin that most tests share; the expected output prefixes below depend on its
// exact bytes, so any change to it means changing them too.
const std::string kBulletin =
    "\x0f"
    "F \x0c\x0b\x16\x01\x1e"
    "A\n";

TEST(RunView, FormatComesFromToOrTheOutputName) {
  // With no --to and no -o, the output is the terminal form. FILE may come before or after the
  // options, and both "--to X" and "--to=X" are accepted.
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

  // With -o and no --to, the output name's extension picks the format: .ANS gives ANSI, .html and
  // .htm give HTML, and any other name gives the terminal form. Nothing goes to standard output.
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
  const std::string sauce = ansi.substr(ansi.size() - 128);
  // The first 42 bytes are "SAUCE00" (7) followed by the 35-byte title: the base name plus " -
  // board statistics", padded with spaces.
  EXPECT_EQ("SAUCE00Murel.BBS - board statistics       ", sauce.substr(0, 42));
  EXPECT_EQ("20261209", sauce.substr(82, 8));
}

// The page's title and date: the SAUCE record's when it has them, else
// the file's name (board statistics for murel2's own files) and the day
// it was last changed.
TEST(RunView, TitleAndDateOfThePage) {
  FakeFileSystem fs;
  fs.files["board/Murel.BBS"] = kBulletin;
  fs.modified["board/Murel.BBS"] = Date{2026, 12, 9};
  fs.files["notes.txt"] = "Hello\r\n";
  fs.files["art.ans"] =
      withSauce("\x1b[1mA", 80, 0, "Night Owl welcome", "19960704");
  fs.modified["art.ans"] = Date{2026, 12, 9};
  fs.files["long-name-of-a-bulletin.bbs"] = kBulletin;
  // The last case shows the base name cut to 16 characters before the suffix. An empty date part
  // means the date is not checked. notes.txt, which has no modification time set, expects the file
  // system's default date, and its title gets no suffix.
  const std::pair<std::string, std::string> cases[] = {
      {"board/Murel.BBS", "Murel.BBS - board statistics|2026-12-09"},
      {"notes.txt", "notes.txt|2000-01-01"},
      {"art.ans", "Night Owl welcome|1996-07-04"},
      {"long-name-of-a-bulletin.bbs", "long-name-of-a-b - board statistics|"},
  };
  for (const auto& [path, titleAndDate] : cases) {
    SCOPED_TRACE(path);
    const ViewRun run = runWith(fs, {"--to", "html", path});
    ASSERT_EQ(kViewOk, run.code);
    const std::string title = titleAndDate.substr(0, titleAndDate.find('|'));
    const std::string date = titleAndDate.substr(titleAndDate.find('|') + 1);
    EXPECT_NE(std::string::npos, run.out.find("<title>" + title + "</title>"));
    if (!date.empty()) {
      EXPECT_NE(std::string::npos, run.out.find("<time datetime=\"" + date));
    }
  }
}

TEST(RunView, InputFormatIsDetectedOrGiven) {
  FakeFileSystem fs;
  // A heart (0x03) is a glyph to ANSI art viewers and nothing to AVATAR.
  fs.files["art.ans"] = "\x1b[1;31m\x03\r\n";
  fs.files["in.bbs"] = kBulletin;
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"art.ans"}, "\x1b[0;91;40m\xe2\x99\xa5"},
      {{"--from", "ansi", "art.ans"}, "\x1b[0;91;40m\xe2\x99\xa5"},
      {{"--from=avatar", "art.ans"}, ""},
      // An AVATAR file read as ANSI shows its command bytes as glyphs.
      {{"--from", "ansi", "in.bbs"}, "\x1b[0;37;40m\xe2\x98\xbc"},
  };
  for (const auto& [args, start] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ViewRun run = runWith(fs, args);
    EXPECT_EQ(kViewOk, run.code);
    EXPECT_TRUE(run.out.starts_with(start)) << run.out;
  }
  EXPECT_NE(std::string::npos, runWith(fs, {"--from", "avatar", "art.ans"})
                                   .err.find("control byte 0x03 skipped"));
}

TEST(RunView, RefusesAFileThatIsNeitherFormat) {
  FakeFileSystem fs;
  // The explicit length keeps the embedded NUL bytes, which a plain string literal would stop at.
  fs.files["USER.BBS"] = std::string("Sam Example\0\0\0\x10\x27", 16);
  const ViewRun run = runWith(fs, {"USER.BBS"});
  EXPECT_EQ(kViewFileError, run.code);
  EXPECT_EQ("", run.out);
  EXPECT_EQ(
      "murel2-view: USER.BBS is neither an ANSI nor an AVATAR file: it holds "
      "NUL bytes, as user files, pictures and archives do (--from reads it "
      "as one anyway)\n",
      run.err);
  // --from overrides the refusal of files that hold NUL bytes.
  EXPECT_EQ(kViewOk, runWith(fs, {"--from", "ansi", "USER.BBS"}).code);
}

TEST(RunView, ContinuousAnsiHasNoClearScreen) {
  FakeFileSystem fs;
  fs.files["two.bbs"] =
      "A\x0c"
      "B";
  // Paged ANSI output clears the screen for each page. With --continuous there is no clear: the
  // two pages are joined by a blank line, which shows in the expected prefix as A, CRLF, CRLF,
  // then B.
  const ViewRun paged = runWith(fs, {"--to", "ansi", "two.bbs"});
  EXPECT_NE(std::string::npos, paged.out.find("\x1b[2J"));
  const ViewRun run = runWith(fs, {"--to", "ansi", "--continuous", "two.bbs"});
  EXPECT_EQ(kViewOk, run.code);
  EXPECT_EQ(std::string::npos, run.out.find("\x1b[2J"));
  EXPECT_TRUE(run.out.starts_with("\x1b[0mA\r\n\r\n\x1b[0;36;40mB")) << run.out;
}

TEST(RunView, BadCommandLinesExitTwoWithTheUsage) {
  // Every usage error writes "murel2-view: ", then the message, then the usage text, all to err,
  // and exits 2. --continuous is refused both without --to and when -o names an HTML file.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no FILE given"},
      {{"a", "b"}, "one FILE only"},
      {{"--to", "pdf", "a"}, "unknown format 'pdf'"},
      {{"a", "--to"}, "--to needs a format"},
      {{"a", "-o"}, "-o needs a file name"},
      {{"-x", "a"}, "unknown option '-x'"},
      {{"--from", "pdf", "a"}, "unknown input format 'pdf'"},
      {{"a", "--from"}, "--from needs a format"},
      {{"--continuous", "a"}, "--continuous is for --to ansi"},
      {{"--continuous", "-o", "a.html", "a"}, "--continuous is for --to ansi"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    FakeFileSystem fs;
    fs.files["a"] = kBulletin;
    const ViewRun run = runWith(fs, args);
    EXPECT_EQ(kViewUsageError, run.code);
    EXPECT_EQ("", run.out);
    EXPECT_TRUE(run.err.starts_with("murel2-view: " + message + "\nUsage: "))
        << run.err;
  }
  FakeFileSystem fs;
  // --version and --help are not usage errors: they print to out and exit 0.
  const ViewRun version = runWith(fs, {"--version"});
  EXPECT_EQ(kViewOk, version.code);
  EXPECT_EQ("murel2-view v2.20\n", version.out);
  const ViewRun help = runWith(fs, {"--help"});
  EXPECT_EQ(kViewOk, help.code);
  EXPECT_TRUE(help.out.starts_with("Usage: murel2-view [--from"));
}

TEST(RunView, FileErrorsExitOne) {
  // All cases share one file system. The fail sets make the create, commit or read of the named
  // file fail with the error text shown in the expected messages.
  FakeFileSystem fs;
  // One byte past 16 MiB, which is rejected before any conversion.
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
  // Offsets count from zero: \x16 \x01 \x07 A take bytes 0 to 3, so the ^V before 0x10 is at byte
  // 4. The 25 trailing bytes add further warnings, and past the limit only a count is printed, "6
  // more" here.
  fs.files["odd.bbs"] =
      "\x16\x01\x07"
      "A\x16\x10"
      "B" +
      std::string(25, '\x1c');
  const ViewRun run = runWith(fs, {"odd.bbs"});
  EXPECT_EQ(kViewOk, run.code);
  EXPECT_TRUE(run.err.starts_with(
      "murel2-view: odd.bbs: byte 4: unknown AVATAR command ^V 0x10 "
      "skipped\n"));
  EXPECT_TRUE(run.err.ends_with("murel2-view: odd.bbs: 6 more warnings\n"));
  // The run still succeeds, and the text on either side of the skipped command comes through as
  // "AB".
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
  // The loop reads until fread returns 0, at end of stream or on error.
  while (const std::size_t got = std::fread(block, 1, sizeof block, pipe)) {
    out.append(block, got);
  }
  // pclose gives a wait status, so WIFEXITED has to hold before WEXITSTATUS means anything.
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

namespace murel {
namespace {

// Runs the built program with `args` (a shell word list) and the output
// going to `out`; its exit code.
int runProgram(const std::string& args, const std::filesystem::path& out) {
  // Standard output goes to `out` and standard error to `out` plus ".err", so each run's warnings
  // can be checked on their own.
  const std::string command = std::string(MUREL_VIEW_BINARY) + " " + args +
                              " >" + out.string() + " 2>" + out.string() +
                              ".err";
  const int status = std::system(command.c_str());
  // A run ended by a signal gives -1, which no expected exit code equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Converting to ANSI and converting that again gives the same bytes, and
// the pages made from the file and from its ANSI copy are the same: the
// .ANS keeps everything the page shows, title and date included.
TEST(ViewProgram, RoundTripThroughTheCommandLine) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const auto at = [&dir](const std::string& name) { return dir.path() / name; };
  for (const std::string name : {"Murel.BBS", "GRAPHS.BBS", "ART.ANS"}) {
    SCOPED_TRACE(name);
    const std::string input = testdataFile(name).string();
    ASSERT_EQ(0, runProgram("--to ansi " + input, at("one.ans")));
    ASSERT_EQ(0,
              runProgram("--to ansi " + at("one.ans").string(), at("two.ans")));
    // A second conversion of the ANSI copy must warn about nothing. Its bytes must equal the first
    // copy's, so it ends with a single SAUCE record, not one appended after another.
    EXPECT_EQ("", readBinaryFile(at("two.ans.err")));
    const std::string one = readBinaryFile(at("one.ans"));
    // Bigger than kSauceBytes, so the copy holds text besides its record.
    EXPECT_GT(one.size(), kSauceBytes);
    EXPECT_EQ(one, readBinaryFile(at("two.ans")));

    ASSERT_EQ(0, runProgram("--to html " + input, at("file.html")));
    ASSERT_EQ(
        0, runProgram("--to html " + at("one.ans").string(), at("copy.html")));
    EXPECT_EQ(readBinaryFile(at("file.html")), readBinaryFile(at("copy.html")));

    // And the terminal shows the .ANS exactly as the file it came from.
    ASSERT_EQ(0, runProgram(input, at("file.txt")));
    ASSERT_EQ(0, runProgram(at("one.ans").string(), at("copy.txt")));
    EXPECT_EQ(readBinaryFile(at("file.txt")), readBinaryFile(at("copy.txt")));
  }
}

}  // namespace
}  // namespace murel
