// murel2.exe run as the board's nightly event runs it: the command line,
// the program's own directory, and a board that holds its files open or
// read-only while the run replaces them.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "board_files.h"
#include "platform/file_names.h"
#include "platform/real_file_system.h"
#include "windows/windows_support.h"

namespace murel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::Child;
using testing::ProcessResult;
using testing::TempDir;

constexpr std::string_view kUsage = "Usage: Murel/2 [cfgfile]";
constexpr std::string_view kWaiting =
    "Another Murel/2 run is working in this directory, waiting for it.";

// Three users, one node and a configuration whose OnExit word shows up in
// Murel.BBS, so a test can tell which configuration was read.
void writeBoard(const TempDir& board, const std::string& cfgOnExit = "CFG") {
  board.write("USER.BBS", testing::userRecord("Alice Able", 12, 420, 300) +
                              testing::userRecord("Bob Baker", 9, 10, 1900) +
                              testing::userRecord("Carol Chase", 17, 160, 301));
  board.write("BBSTAT01.BBS", testing::nodeStats(38, 590, 2501));
  if (!cfgOnExit.empty()) {
    board.write("Murel.Cfg", "OnExit " + cfgOnExit + "\r\n");
  }
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The console keeps the C runtime's text mode on Windows: every line ends
// in CR LF, as every other console program's does there.
void expectCrLfLines(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
  }
}

// Opens `name` as the board does while it shows the file to a caller:
// shared for reading and writing, not for deleting or renaming.
HANDLE holdOpen(const TempDir& board, const std::string& name) {
  return ::CreateFileW((board.path() / name).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// Waits until a run has made `count` temporary files in `board` (the
// bulletins' own, at its start): it holds the run lock from then on.
bool waitForTemporaries(const TempDir& board, std::size_t count = 1) {
  for (int i = 0; i < 1500; ++i) {
    std::size_t made = 0;
    for (const std::string& name : board.names()) {
      made += isLeftoverTemporaryName(name) ? 1u : 0u;
    }
    if (made >= count) {
      return true;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

TEST(WindowsCommandLine, SlashStartsASwitchNeverAFileName) {
  const struct {
    std::vector<std::string> args;
    bool usage;
    std::string reading;
  } cases[] = {
      {{}, false, "Reading Murel.Cfg\r\n"},
      {{"/?"}, true, ""},
      {{"-?"}, true, ""},
      {{"/x"}, false, "Reading Murel.Cfg\r\n"},
      {{"/Night.Cfg"}, false, "Reading Murel.Cfg\r\n"},
      {{"Night.Cfg"}, false, "Reading Night.Cfg\r\n"},
      // The command line arrives in UTF-8, whatever the ANSI code page.
      {{"Nacht-Grüße.Cfg"}, false, "Reading Nacht-Grüße.Cfg\r\n"},
  };
  std::string plainRun;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    TempDir board;
    writeBoard(board);
    board.write("Night.Cfg", "OnExit NIGHT\r\n");
    board.write("Nacht-Grüße.Cfg", "OnExit NACHT\r\n");
    const ProcessResult run = testing::runMurel(board, c.args);
    EXPECT_EQ(0u, run.exitCode) << run.out;
    expectCrLfLines(run.out);
    EXPECT_EQ(c.usage, contains(run.out, kUsage)) << run.out;
    EXPECT_EQ(c.usage, !board.exists("Murel.BBS"));
    if (c.usage) {
      continue;
    }
    EXPECT_TRUE(contains(run.out, c.reading)) << run.out;
    const std::string bulletin = board.read("Murel.BBS");
    EXPECT_EQ(c.args == std::vector<std::string>{"Night.Cfg"},
              contains(bulletin, "NIGHT"));
    EXPECT_EQ(c.args == std::vector<std::string>{"Nacht-Grüße.Cfg"},
              contains(bulletin, "NACHT"));
    if (c.args.empty()) {
      plainRun = bulletin;
    } else if (c.args[0] == "/x") {
      EXPECT_EQ(plainRun, bulletin) << "an unknown switch changes nothing";
    }
  }
}

// With no Murel.Cfg in the board, the configuration is looked for where the
// command line says the program lives: the path cut before "MUREL2.EXE", or
// its directory part, with "\" or "/". The program itself may be elsewhere.
TEST(WindowsCommandLine, SecondConfigurationPlaceComesFromTheProgramPath) {
  TempDir programDir;
  programDir.write("Murel.Cfg", "OnExit PROGRAMDIR\r\n");
  const std::wstring dir = programDir.path().wstring();
  ASSERT_TRUE(::CopyFileW(testing::murelProgram().c_str(),
                          (programDir.path() / "MUREL2.EXE").c_str(), FALSE));
  const struct {
    const char* how;
    fs::path program;
    std::wstring argument0;
  } cases[] = {
      {"cut before MUREL2.EXE", testing::murelProgram(), dir + L"\\MUREL2.EXE"},
      {"forward slashes", testing::murelProgram(), dir + L"/MUREL2.EXE"},
      {"directory part", testing::murelProgram(), dir + L"\\murel2.exe"},
      {"a copy started by its full name", programDir.path() / "MUREL2.EXE",
       dir + L"\\MUREL2.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempDir board;
    writeBoard(board, "");
    Child child(c.program, testing::quoted(c.argument0), board.path());
    const ProcessResult run = child.finish();
    EXPECT_EQ(0u, run.exitCode) << run.out;
    EXPECT_TRUE(contains(board.read("Murel.BBS"), "PROGRAMDIR")) << run.out;
  }
}

// The board shows Murel.BBS to a caller with the file open, and Windows
// does not replace an open file: the run waits for it to close.
TEST(WindowsBulletins, BulletinHeldOpenBrieflyIsStillReplaced) {
  TempDir board;
  writeBoard(board);
  board.write("Murel.BBS", "yesterday");
  HANDLE held = holdOpen(board, "Murel.BBS");
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  Child child(testing::murelProgram(), testing::murelCommandLine({}),
              board.path());
  std::this_thread::sleep_for(milliseconds(1000));
  ::CloseHandle(held);
  const ProcessResult run = child.finish();
  EXPECT_EQ(0u, run.exitCode) << run.out;
  EXPECT_TRUE(contains(board.read("Murel.BBS"), "CFG"));
  EXPECT_EQ((std::vector<std::string>{"BBSTAT01.BBS", "Murel.BBS", "Murel.Cfg",
                                      "Murel.TXT", "USER.BBS"}),
            board.names());
}

TEST(WindowsBulletins, BulletinHeldPastTheRetriesFailsTheRunAndStays) {
  TempDir board;
  writeBoard(board);
  board.write("Murel.BBS", "yesterday");
  HANDLE held = holdOpen(board, "Murel.BBS");
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  const ProcessResult run = testing::runMurel(board);
  ::CloseHandle(held);
  EXPECT_EQ(1u, run.exitCode) << run.out;
  EXPECT_TRUE(contains(run.out, "\r\nCouldn't write Murel.BBS file: "))
      << run.out;
  EXPECT_TRUE(contains(run.out, "is the file open in another program?"))
      << run.out;
  EXPECT_TRUE(contains(run.out, "The previous Murel.BBS is left in place."))
      << run.out;
  EXPECT_EQ("yesterday", board.read("Murel.BBS"));
  EXPECT_TRUE(board.exists("Murel.TXT")) << "the other bulletin is written";
  EXPECT_EQ(5u, board.names().size()) << "no temporary file is left";
}

TEST(WindowsBulletins, ReadOnlyBulletinsAreReplacedAndStayReadOnly) {
  TempDir board;
  writeBoard(board);
  for (const char* name : {"Murel.BBS", "Murel.TXT"}) {
    board.write(name, "yesterday");
    ::SetFileAttributesW((board.path() / name).c_str(),
                         FILE_ATTRIBUTE_READONLY);
  }
  const ProcessResult run = testing::runMurel(board);
  EXPECT_EQ(0u, run.exitCode) << run.out;
  for (const char* name : {"Murel.BBS", "Murel.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_NE("yesterday", board.read(name));
    EXPECT_NE(0u, ::GetFileAttributesW((board.path() / name).c_str()) &
                      FILE_ATTRIBUTE_READONLY);
  }
}

// Two runs in one board: the first cannot finish while the board holds
// Murel.BBS open, so it still holds the lock when the second starts, which
// says that it waits, touches nothing, and runs once the first is done.
TEST(WindowsRunLock, SecondRunWaitsForTheFirst) {
  TempDir board;
  writeBoard(board);
  board.write("Murel.BBS", "yesterday");
  HANDLE held = holdOpen(board, "Murel.BBS");
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  Child first(testing::murelProgram(), testing::murelCommandLine({}),
              board.path());
  // Both bulletins' temporary files: the first run now waits on Murel.BBS.
  ASSERT_TRUE(waitForTemporaries(board, 2));
  const std::vector<std::string> during = board.names();
  Child second(testing::murelProgram(), testing::murelCommandLine({}),
               board.path());
  EXPECT_TRUE(second.waitForOutput(kWaiting, milliseconds(30000)));
  EXPECT_EQ(during, board.names()) << "the second run touches nothing";
  ::CloseHandle(held);
  const ProcessResult one = first.finish();
  const ProcessResult two = second.finish();
  EXPECT_EQ(0u, one.exitCode) << one.out;
  EXPECT_EQ(0u, two.exitCode) << two.out;
  EXPECT_FALSE(contains(one.out, kWaiting));
  EXPECT_NE("yesterday", board.read("Murel.BBS"));
  EXPECT_EQ(5u, board.names().size()) << "no temporary file is left";
}

// A run killed while it holds the lock (here while it retries a bulletin
// that the board holds open) never blocks the next one: the system hands
// its mutex on as abandoned. The next run also removes the temporary file
// the killed one left.
TEST(WindowsRunLock, KilledRunNeitherBlocksTheNextNorLeavesItsFiles) {
  TempDir board;
  writeBoard(board);
  board.write("Murel.BBS", "yesterday");
  HANDLE held = holdOpen(board, "Murel.BBS");
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  {
    Child killed(testing::murelProgram(), testing::murelCommandLine({}),
                 board.path());
    // It cannot finish while the bulletin is held, and retries it for five
    // seconds.
    ASSERT_TRUE(waitForTemporaries(board));
    std::this_thread::sleep_for(milliseconds(1000));
    killed.kill();
    EXPECT_EQ(9u, killed.finish().exitCode) << "killed, not ended";
  }
  ::CloseHandle(held);
  EXPECT_EQ("yesterday", board.read("Murel.BBS"));

  RealFileSystem disk;
  std::unique_ptr<RunLock> lock;
  std::string error;
  EXPECT_EQ(LockStatus::held,
            disk.lockRun(board / "", milliseconds(5000), lock, error));
  lock.reset();
  const ProcessResult next = testing::runMurel(board);
  EXPECT_EQ(0u, next.exitCode) << next.out;
  EXPECT_FALSE(contains(next.out, kWaiting));
  EXPECT_NE("yesterday", board.read("Murel.BBS"));
  EXPECT_EQ((std::vector<std::string>{"BBSTAT01.BBS", "Murel.BBS", "Murel.Cfg",
                                      "Murel.TXT", "USER.BBS"}),
            board.names());
}

}  // namespace
}  // namespace murel
