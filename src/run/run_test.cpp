/*
 * Drives whole runs against an in-memory file system that holds an empty user file, checking the
 * exit code, the progress text on standard output, the closing text on standard error and which
 * files end up where. Each case builds a fresh DriverRun, so no file or stream state carries over
 * between cases, and the fixed date fixes the banner.
 */
#include "run/run.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "fake_file_system.h"
#include "platform/command_line.h"

namespace murel {
namespace {

constexpr std::string_view kBanner = "\nMurel/2 v2.20 running on 2026-12-10\n";
constexpr std::string_view kUsage =
    "\nUsage: Murel/2 [cfgfile]\n"
    "\tWhere [cfgfile] is the Murel/2 configuration file to be used.\n"
    "\tNo [cfgfile], Murel/2 will use program defaults!\n";

// Starts with only an empty USER.BBS, so a file count of 1 afterwards means the run wrote nothing.
struct DriverRun {
  testing::FakeFileSystem fs;
  std::ostringstream out;
  std::ostringstream err;
  int exitCode = -1;

  DriverRun() { fs.files["USER.BBS"] = ""; }
  int operator()(const std::vector<std::string>& args = {}) {
    // The context holds references to the fake file system and both streams, which are members
    // here and so outlive it.
    RunContext ctx(fs, out, err, Date{2026, 12, 10});
    ctx.programPath = "/opt/bbs/murel2";
    exitCode = run(args, ctx);
    return exitCode;
  }
};

TEST(RunDriver, UsageRequestPrintsUsageOnlyAndTouchesNothing) {
  // Any argument starting with /? or -? is a usage request whatever follows it; the usage goes to
  // standard output, standard error stays empty and no file is added.
  for (const char* arg : {"/?", "-?", "-?more", "/?x"}) {
    SCOPED_TRACE(arg);
    DriverRun run;
    EXPECT_EQ(0, run({arg}));
    EXPECT_EQ(kUsage, run.out.str());
    EXPECT_EQ("", run.err.str());
    EXPECT_EQ(1u, run.fs.files.size());
  }
  const std::pair<const char*, std::string> answers[] = {
      {"--help", std::string(kUsage)}, {"--version", "Murel/2 v2.20\n"}};
  for (const auto& [arg, answer] : answers) {
    SCOPED_TRACE(arg);
    DriverRun run;
    EXPECT_EQ(0, run({arg}));
    EXPECT_EQ(answer, run.out.str());
    EXPECT_EQ("", run.err.str());
    EXPECT_EQ(1u, run.fs.files.size());
  }
}

TEST(RunDriver, CommandLineChoosesTheConfigurationFile) {
  const std::string longPath(200, 'c');
  const struct {
    std::vector<std::string> args;
    std::string before;
    std::string cfgPath;
  } cases[] = {
      {{}, "", "Murel.Cfg"},
      {{"-x"}, "", "Murel.Cfg"},
      {{"-"}, "", "Murel.Cfg"},
      // "/" starts a path on POSIX and a switch on Windows, where any
      // switch but "/?" leaves the defaults.
      {{"/etc/bbs/murel.cfg"},
       "",
       kSlashStartsSwitch ? "Murel.Cfg" : "/etc/bbs/murel.cfg"},
      {{"/x"}, "", kSlashStartsSwitch ? "Murel.Cfg" : "/x"},
      {{"Night.Cfg"}, "", "Night.Cfg"},
      {{longPath}, "", longPath},
      {{"a.cfg", "b.cfg"},
       "\nCommand line too long.\nUsage: Murel/2 [cfgfile]\n"
       "\tWhere [cfgfile] is the Murel/2 configuration file to be used.\n"
       "\nUsing program defaults!\n",
       "Murel.Cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfgPath);
    DriverRun run;
    EXPECT_EQ(0, run(c.args));
    // Other switches and a lone dash leave the default configuration name; every case then runs
    // the same phases on the empty user file, differing only in the name read and, with two
    // arguments, the complaint before the banner.
    EXPECT_EQ(c.before + std::string(kBanner) + "Reading " + c.cfgPath +
                  "\nUsing default colors.\nReading User.BBS\n"
                  "Creating information\nWriting Murel.BBS file\n",
              run.out.str());
  }
}

// Every fatal error leaves yesterday's bulletins as they were (never an
// empty one) and says why on a line of its own.
TEST(RunDriver, FatalErrorsStopBeforeAnythingIsReplaced) {
  const struct {
    const char* what;
    std::function<void(testing::FakeFileSystem&)> breakIt;
    std::string message;
  } cases[] = {
      {"no user file",
       [](testing::FakeFileSystem& fs) { fs.files.erase("USER.BBS"); },
       "\nCouldn't open USER.BBS file.\nAre we in the wrong directory?\n"
       "USER.BBS: No such file or directory\n"},
      // A read error is no end of file: not a partial board.
      {"read error",
       [](testing::FakeFileSystem& fs) { fs.failRead.insert("USER.BBS"); },
       "\nCouldn't open USER.BBS file.\nAre we in the wrong directory?\n"
       "USER.BBS: Input/output error\n"},
      {"colour bulletin",
       [](testing::FakeFileSystem& fs) { fs.failCreate.insert("Murel.BBS"); },
       "\nCouldn't create Murel.BBS file.\nNo disk space?\n"
       "Murel.BBS: Permission denied\n"},
      {"plain bulletin",
       [](testing::FakeFileSystem& fs) { fs.directories.insert("Murel.TXT"); },
       "\nCouldn't create Murel.TXT file.\nNo disk space?\n"
       "Murel.TXT: Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DriverRun run;
    // A previous colour bulletin is planted so that each case can show it survives the failure
    // byte for byte and that no plain bulletin gets created.
    run.fs.files["Murel.BBS"] = "yesterday";
    c.breakIt(run.fs);
    EXPECT_EQ(1, run());
    EXPECT_EQ(std::string(kBanner) +
                  "Reading Murel.Cfg\nUsing default colors.\n"
                  "Reading User.BBS\n" +
                  c.message,
              run.out.str());
    EXPECT_EQ("", run.err.str());
    EXPECT_EQ("yesterday", run.fs.files["Murel.BBS"]);
    EXPECT_EQ(0u, run.fs.files.count("Murel.TXT"));
  }
}

TEST(RunDriver, AWriteFailureNamesTheFileAndEndsWithExitCodeOne) {
  DriverRun run;
  run.fs.files["Murel.TXT"] = "yesterday";
  // Only putting Murel.TXT in place fails, so both bulletins are created and staged first; exit
  // code 1, yesterday's copy kept and nothing on standard error show that the closing lines belong
  // to a finished run only.
  run.fs.failCommit.insert("Murel.TXT");
  EXPECT_EQ(1, run());
  EXPECT_NE(std::string::npos,
            run.out.str().find("\nCouldn't write Murel.TXT file: No space "
                               "left on device\n"));
  EXPECT_EQ("yesterday", run.fs.files["Murel.TXT"]);
  EXPECT_EQ("", run.err.str()) << "an unfinished run does not say done";
}

// JsonOut is written like every output; a name that cannot be created is
// reported and the night goes on, one that cannot be written fails it.
TEST(RunDriver, JsonOutIsWrittenOrSaysWhyNot) {
  const struct {
    std::string jsonOut;
    std::function<void(testing::FakeFileSystem&)> breakIt;
    int exitCode;
    std::string message;
  } cases[] = {
      {"stats.json", [](testing::FakeFileSystem&) {}, 0, ""},
      {"Murel.BBS", [](testing::FakeFileSystem&) {}, 0,
       "\tUnable to open Murel.BBS (JsonOut), no statistics written.\n"},
      {"graphs.bbs", [](testing::FakeFileSystem&) {}, 0,
       "\tUnable to open graphs.bbs (JsonOut), no statistics written.\n"},
      {"stats.json",
       [](testing::FakeFileSystem& fs) { fs.failCreate.insert("stats.json"); },
       0,
       "\tUnable to open stats.json (JsonOut), no statistics written.\n"
       "\tstats.json: Permission denied\n"},
      {"stats.json",
       [](testing::FakeFileSystem& fs) { fs.failCommit.insert("stats.json"); },
       1,
       "\tCouldn't write stats.json (JsonOut): No space left on device\n"
       "\tThe previous stats.json is left in place.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    DriverRun run;
    // Naming an existing bulletin or the GraphOut file as JsonOut is reported as unopenable with
    // exit code 0, as is a create failure; only a failed commit makes the exit code 1.
    run.fs.files["Murel.Cfg"] =
        "JsonOut " + c.jsonOut + "\nGraphOut graphs.bbs\n";
    c.breakIt(run.fs);
    EXPECT_EQ(c.exitCode, run());
    const std::string tail = "Writing Murel.BBS file\n" + c.message;
    // The JsonOut message, when there is one, follows the colour bulletin line directly and ends
    // the output.
    EXPECT_TRUE(run.out.str().ends_with(tail)) << run.out.str();
    if (c.message.empty()) {
      EXPECT_TRUE(run.fs.files["stats.json"].starts_with("{\n"));
    }
  }
}

TEST(RunDriver, FindsFixedNamesInAnyCaseAndClosesWithTheExitLine) {
  DriverRun run;
  // The user and bulletin files exist only in lower case and the configuration only in upper case,
  // so every fixed name has to be matched regardless of case.
  run.fs.files.erase("USER.BBS");
  run.fs.files["user.bbs"] = "";
  run.fs.files["murel.bbs"] = "yesterday";
  run.fs.files["MUREL.CFG"] = "OnExit MENU2\n";
  EXPECT_EQ(0, run());
  const std::string& color = run.fs.files["murel.bbs"];
  // The existing lower-case bulletin is rewritten under its own spelling, ending with the OnExit
  // value, and no copy appears under the default name; the plain bulletin, absent before, is
  // created under its default name.
  EXPECT_EQ("\x0fSMENU2\n", color.substr(color.size() - 8));
  EXPECT_EQ(0u, run.fs.files.count("Murel.BBS"));
  EXPECT_EQ(1u, run.fs.files.count("Murel.TXT"));
  EXPECT_EQ(
      "Murel/2 v2.20 done.\n"
      "\nIf you use this FREE program, drop a note of thanks to:\n"
      "\tThe Murel/2 team, care of your board's sysop echo\n\n",
      run.err.str());
}

}  // namespace
}  // namespace murel
