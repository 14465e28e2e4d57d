#include "run/run.h"

#include <gtest/gtest.h>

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

struct DriverRun {
  testing::FakeFileSystem fs;
  std::ostringstream out;
  std::ostringstream err;
  int exitCode = -1;

  DriverRun() { fs.files["USER.BBS"] = ""; }
  int operator()(const std::vector<std::string>& args = {}) {
    RunContext ctx(fs, out, err, Date{2026, 12, 10});
    ctx.programPath = "/opt/bbs/murel2";
    exitCode = run(args, ctx);
    return exitCode;
  }
};

TEST(RunDriver, UsageRequestPrintsUsageOnlyAndTouchesNothing) {
  for (const char* arg : {"/?", "-?", "-?more", "/?x"}) {
    SCOPED_TRACE(arg);
    DriverRun run;
    EXPECT_EQ(0, run({arg}));
    EXPECT_EQ(kUsage, run.out.str());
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
    EXPECT_EQ(c.before + std::string(kBanner) + "Reading " + c.cfgPath +
                  "\nUsing default colors.\nReading User.BBS\n"
                  "Creating information\nWriting Murel.BBS file\n",
              run.out.str());
  }
}

TEST(RunDriver, FatalErrorsStopBeforeAnythingIsReplaced) {
  const std::string head = std::string(kBanner) +
                           "Reading Murel.Cfg\nUsing default colors.\n"
                           "Reading User.BBS\n";
  {
    DriverRun run;
    run.fs.files.erase("USER.BBS");
    EXPECT_EQ(1, run());
    EXPECT_EQ(head +
                  "\nCouldn't open USER.BBS file.\n"
                  "Are we in the wrong directory?\n"
                  "USER.BBS: No such file or directory\n",
              run.out.str());
    EXPECT_EQ(0u, run.fs.files.count("Murel.BBS"));
    EXPECT_EQ(0u, run.fs.files.count("Murel.TXT"));
    EXPECT_EQ("", run.err.str());
  }
  {
    DriverRun run;
    run.fs.files["Murel.BBS"] = "yesterday";
    run.fs.failCreate.insert("Murel.BBS");
    EXPECT_EQ(1, run());
    EXPECT_EQ(head +
                  "\nCouldn't create Murel.BBS file.\nNo disk space?\n"
                  "Murel.BBS: Permission denied\n",
              run.out.str());
    EXPECT_EQ("yesterday", run.fs.files["Murel.BBS"]);
    EXPECT_EQ(0u, run.fs.files.count("Murel.TXT"));
  }
  {
    DriverRun run;
    run.fs.files["Murel.BBS"] = "yesterday";
    run.fs.directories.insert("Murel.TXT");
    EXPECT_EQ(1, run());
    EXPECT_EQ(head +
                  "\nCouldn't create Murel.TXT file.\nNo disk space?\n"
                  "Murel.TXT: Permission denied\n",
              run.out.str());
    EXPECT_EQ("yesterday", run.fs.files["Murel.BBS"])
        << "yesterday's colour bulletin stays rather than an empty one";
  }
  {
    // A read error is no end of file: yesterday's bulletins stay rather
    // than a partial board.
    DriverRun run;
    run.fs.files["Murel.BBS"] = "yesterday";
    run.fs.failRead.insert("USER.BBS");
    EXPECT_EQ(1, run());
    EXPECT_EQ(head +
                  "\nCouldn't open USER.BBS file.\n"
                  "Are we in the wrong directory?\n"
                  "USER.BBS: Input/output error\n",
              run.out.str());
    EXPECT_EQ("yesterday", run.fs.files["Murel.BBS"]);
    EXPECT_EQ(0u, run.fs.files.count("Murel.TXT"));
  }
}

TEST(RunDriver, AWriteFailureNamesTheFileAndEndsWithExitCodeOne) {
  DriverRun run;
  run.fs.files["Murel.TXT"] = "yesterday";
  run.fs.failCommit.insert("Murel.TXT");
  EXPECT_EQ(1, run());
  EXPECT_NE(std::string::npos,
            run.out.str().find("\nCouldn't write Murel.TXT file: No space "
                               "left on device\n"));
  EXPECT_EQ("yesterday", run.fs.files["Murel.TXT"]);
  EXPECT_EQ("", run.err.str()) << "an unfinished run does not say done";
}

TEST(RunDriver, FindsFixedNamesInAnyCaseAndClosesWithTheExitLine) {
  DriverRun run;
  run.fs.files.erase("USER.BBS");
  run.fs.files["user.bbs"] = "";
  run.fs.files["murel.bbs"] = "yesterday";
  run.fs.files["MUREL.CFG"] = "OnExit MENU2\n";
  EXPECT_EQ(0, run());
  const std::string& color = run.fs.files["murel.bbs"];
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
