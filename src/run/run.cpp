#include "run/run.h"

#include <chrono>
#include <memory>
#include <string_view>

#include "bulletin/layout.h"
#include "config/config_file.h"
#include "config/own_files.h"
#include "config/version.h"
#include "history/daily_graphs.h"
#include "platform/ascii.h"
#include "platform/command_line.h"
#include "platform/file_names.h"
#include "platform/text_mode.h"
#include "run/json_stats.h"
#include "run/periods.h"
#include "run/run_date.h"
#include "run/staged_output.h"
#include "stats/node_stats.h"
#include "stats/user_file.h"

namespace murel {

namespace {

constexpr std::string_view kBoardDirectory = ".";
constexpr std::chrono::seconds kLockWait{60};

constexpr std::string_view kTooLongText =
    "\nCommand line too long.\n"
    "Usage: Murel/2 [cfgfile]\n"
    "\tWhere [cfgfile] is the Murel/2 configuration file to be used.\n"
    "\nUsing program defaults!\n";
constexpr std::string_view kUsageText =
    "\nUsage: Murel/2 [cfgfile]\n"
    "\tWhere [cfgfile] is the Murel/2 configuration file to be used.\n"
    "\tNo [cfgfile], Murel/2 will use program defaults!\n";
constexpr std::string_view kReadingUserFile = "Reading User.BBS\n";
constexpr std::string_view kCreatingInformation = "Creating information\n";
constexpr std::string_view kWritingBulletin = "Writing Murel.BBS file\n";
constexpr std::string_view kGraphNotGenerated =
    "Graphing On, Graph not generated.\n";
constexpr std::string_view kWaitingForLock =
    "Another Murel/2 run is working in this directory, waiting for it.\n";
constexpr std::string_view kLockGivenUp =
    "\nAnother Murel/2 run is still working in this directory.\n"
    "Gave up waiting, nothing was changed.\n";
constexpr std::string_view kNoLock =
    "\nCouldn't lock this directory for the run, nothing was changed.\n";
constexpr std::string_view kThanksLine =
    "\nIf you use this FREE program, drop a note of thanks to:\n";
constexpr std::string_view kCreditLine =
    "\tThe Murel/2 team, care of your board's sysop echo\n\n";

enum class FatalError {
  userFileNotOpened = 1,
  colorNotCreated,
  plainNotCreated
};

// `reason`, when the system gave one, follows the fixed text on a line of
// its own.
void fatalError(std::ostream& out, FatalError code, const std::string& reason) {
  switch (code) {
    case FatalError::userFileNotOpened:
      out << "\nCouldn't open USER.BBS file.\nAre we in the wrong directory?\n";
      break;
    case FatalError::colorNotCreated:
      out << "\nCouldn't create Murel.BBS file.\nNo disk space?\n";
      break;
    case FatalError::plainNotCreated:
      out << "\nCouldn't create Murel.TXT file.\nNo disk space?\n";
      break;
  }
  if (!reason.empty()) {
    out << reason << '\n';
  }
}

// `usage` ends the run at once with exit code 0: the usage or the version
// was asked for.
enum class CommandLine { run, usage };

CommandLine readCommandLine(const std::vector<std::string>& args,
                            RunContext& ctx) {
  if (args.size() > 1) {
    ctx.out << kTooLongText;
    return CommandLine::run;
  }
  if (args.empty()) {
    return CommandLine::run;
  }
  const std::string& arg = args[0];
  // What every command-line tool answers; a board never names its
  // configuration file so.
  if (arg == "--help") {
    ctx.out << kUsageText;
    return CommandLine::usage;
  }
  if (arg == "--version") {
    ctx.out << "Murel/2 " << kVersion << '\n';
    return CommandLine::usage;
  }
  const bool switchChar = !arg.empty() && (arg[0] == '/' || arg[0] == '-');
  if (switchChar && arg.size() > 1 && arg[1] == '?') {
    ctx.out << kUsageText;
    return CommandLine::usage;
  }
  // On POSIX a leading "/" starts an absolute path, which must not be
  // dropped as an unknown switch; "-x" is still an unknown switch. On
  // Windows "/x" is one too.
  if (!switchChar || (arg[0] == '/' && !kSlashStartsSwitch)) {
    ctx.settings.cfgPath = arg;
  }
  return CommandLine::run;
}

void printBanner(RunContext& ctx) {
  ctx.out << "\nMurel/2 " << kVersion << " running on " << dashedDate(ctx.today)
          << '\n';
}

// Two runs in one board directory (a night event and a sysop by hand) would
// mix their history lines and outputs, so the later one waits for the first.
// A run never works unlocked: without a lock it stops before touching
// anything.
bool lockBoard(RunContext& ctx, std::unique_ptr<RunLock>& lock) {
  const std::string board(kBoardDirectory);
  std::string error;
  LockStatus status = ctx.fs.lockRun(board, {}, lock, error);
  if (status == LockStatus::busy) {
    ctx.out << kWaitingForLock;
    ctx.out.flush();
    status = ctx.fs.lockRun(board, kLockWait, lock, error);
  }
  switch (status) {
    case LockStatus::held:
      return true;
    case LockStatus::busy:
      ctx.out << kLockGivenUp;
      return false;
    case LockStatus::unavailable:
      ctx.out << kNoLock << error << '\n';
      return false;
  }
  return false;
}

// The statistics as JSON for web dashboards, when JsonOut names a file. A
// name that cannot be created is reported and costs nothing else, like a
// GraphOut file; one that cannot be written fails the run.
bool writeJson(RunContext& ctx) {
  const std::string& name = ctx.settings.jsonOut;
  std::string error;
  std::unique_ptr<OutputFile> file;
  if (!namesOwnFile(name, ctx.settings) &&
      !equalsIgnoringAsciiCase(name, ctx.settings.graphOut)) {
    file = ctx.fs.createOutput(name, error);
  }
  if (!file) {
    ctx.out << "\tUnable to open " << name
            << " (JsonOut), no statistics written.\n";
    if (!error.empty()) {
      ctx.out << '\t' << error << '\n';
    }
    return true;
  }
  const std::string json =
      jsonStats(ctx.runDate, ctx.lists, computeTotals(ctx.totals), ctx.settings,
                ctx.settings.graphOn ? &ctx.dailyRows : nullptr);
  if (!file->commit(json, error)) {
    ctx.out << "\tCouldn't write " << name << " (JsonOut): " << error
            << "\n\tThe previous " << name << " is left in place.\n";
    return false;
  }
  return true;
}

}  // namespace

int run(const std::vector<std::string>& args, RunContext& ctx) {
  if (readCommandLine(args, ctx) == CommandLine::usage) {
    return 0;
  }
  ctx.runDate = compactDate(previousDay(ctx.today));
  printBanner(ctx);
  std::unique_ptr<RunLock> boardLock;
  if (!lockBoard(ctx, boardLock)) {
    return 1;
  }
  // No other run can be using them now.
  ctx.fs.removeLeftoverTemporaries();
  // One look at the board directory serves every phase: the fixed names
  // and the node files are found in it.
  const auto listing = ctx.fs.listCurrentDirectory();
  readConfig(ctx.fs, listing, ctx.out, ctx.programPath, ctx.executableDir,
             ctx.settings);

  ctx.out << kReadingUserFile;
  std::string error;
  auto userFile =
      ctx.fs.openInput(resolveFixedName(listing, kUserFileName), error);
  if (!userFile) {
    fatalError(ctx.out, FatalError::userFileNotOpened, error);
    return 1;
  }
  auto colorFile =
      ctx.fs.createOutput(resolveFixedName(listing, kColorBulletinName), error);
  if (!colorFile) {
    fatalError(ctx.out, FatalError::colorNotCreated, error);
    return 1;
  }
  auto plainFile =
      ctx.fs.createOutput(resolveFixedName(listing, kPlainBulletinName), error);
  if (!plainFile) {
    fatalError(ctx.out, FatalError::plainNotCreated, error);
    return 1;
  }

  // This week's and this month's figures are ranked in the same pass.
  PeriodRuns periods(ctx, listing);
  const UserScan users = scanUserFile(*userFile, ctx.settings, periods.sink());
  if (const std::string readError = userFile->readError(); !readError.empty()) {
    // A read error is no end of file: a partial board must not replace
    // yesterday's bulletins.
    fatalError(ctx.out, FatalError::userFileNotOpened,
               resolveFixedName(listing, kUserFileName) + ": " + readError);
    return 1;
  }
  userFile.reset();
  ctx.out << kCreatingInformation;
  ctx.lists = publishRankings(users.rankings);

  ctx.out << kWritingBulletin;
  ctx.totals.userCount =
      users.userCount + static_cast<std::uint32_t>(ctx.settings.omitCount);
  scanNodeStats(ctx.fs, listing, ctx.totals);
  ctx.bulletins = writeBulletins(ctx.settings, ctx.lists, ctx.totals);

  bool written = true;
  if (ctx.settings.graphOn) {
    // A history that could not take its line is a failed output like any
    // other: the bulletins are still finished, and the exit code tells.
    const HistoryUpdate history =
        updateHistory(ctx.fs, listing, ctx.out, ctx.today, ctx.runDate,
                      ctx.totals, ctx.dailyRows);
    written = history.written;
    if (history.drawGraphs) {
      written = writeGraphs(ctx.fs, ctx.out, ctx.settings, ctx.dailyRows,
                            ctx.bulletins) &&
                written;
    } else {
      ctx.out << kGraphNotGenerated;
    }
  }

  if (!ctx.settings.onExit.empty()) {
    ctx.bulletins.color += footerLine(ctx.settings.onExit);
  }
  // Both bulletins go to their temporary files before any of the outputs
  // below is put in place, so that the first sync finds them on their way
  // to the disk too.
  stageOutput(*colorFile, ctx.bulletins.color);
  stageOutput(*plainFile, toTextMode(ctx.bulletins.plain));

  if (!ctx.settings.jsonOut.empty()) {
    written = writeJson(ctx) && written;
  }

  written = periods.finish() && written;

  written = putInPlace(ctx.out, *colorFile, kColorBulletinName) && written;
  written = putInPlace(ctx.out, *plainFile, kPlainBulletinName) && written;
  if (!written) {
    return 1;
  }
  ctx.out.flush();
  ctx.err << "Murel/2 " << kVersion << " done.\n" << kThanksLine << kCreditLine;
  return 0;
}

}  // namespace murel
