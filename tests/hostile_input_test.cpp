// Inputs no board should hold, but a damaged disk or a careless sysop can
// leave: the run ends normally, in bounded memory, and destroys nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "board_files.h"
#include "child_process.h"
#include "graph_board.h"

namespace murel::testing {
namespace {

namespace fs = std::filesystem;

// What a hostile input may cost beyond an ordinary run of the same board:
// far less than the input itself. Measured against a run rather than fixed,
// since a sanitizer's own memory differs from build to build, and a forked
// child's peak starts from the size of the test process that forked it.
constexpr long kExtraMemoryKb = 64 * 1024;

long ordinaryRunKb() {
  ScratchDir dir;
  writeGraphBoard(dir);
  return runChild(dir, kGraphBoardToday, {}).maxRssKb;
}

TEST(HostileInput, BrokenUserFiles) {
  const std::string noNul(400, 'N');
  const struct {
    const char* what;
    std::string userFile;
    const char* listed;    // expected in Murel.TXT
    const char* unlisted;  // must not be in Murel.TXT
  } cases[] = {
      {"size code 255 with a short file",
       userRecord("Big", 9, 9, 9, 255).substr(0, 300),
       "Number of Users                    1 ", "Big"},
      {"name without a NUL", userRecord(noNul, 9, 9, 9, 12),
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN",
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
      {"size code 1: records shorter than their counters",
       std::string(160, 'x') + '\0' + '\x01' + std::string(18, 'y'),
       "Number of Users", "yyyy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("USER.BBS", c.userFile);
    const auto result = runChild(dir, kGraphBoardToday, {});
    EXPECT_EQ(0, result.exitCode) << result.out;
    const std::string plain = dir.read("Murel.TXT");
    EXPECT_NE(std::string::npos, plain.find(c.listed));
    EXPECT_EQ(std::string::npos, plain.find(c.unlisted));
  }
}

// A gigabyte of history that is no history: a garbage line then zero bytes,
// or one single word of zero bytes. Sparse, so it costs the disk nothing.
TEST(HostileInput, GigabyteOfGarbageHistoryIsReadInBoundedMemory) {
  constexpr off_t kGigabyte = off_t{1} << 30;
  const long ordinaryKb = ordinaryRunKb();
  for (const std::string head : {"garbage line\r\n", ""}) {
    SCOPED_TRACE(head.empty() ? "one word" : "garbage line");
    ScratchDir dir;
    writeGraphBoard(dir);
    dir.write("murel.nfo", head);
    fs::resize_file(dir.path() / "murel.nfo", kGigabyte);
    const auto result = runChild(dir, kGraphBoardToday, {});
    EXPECT_EQ(0, result.exitCode) << result.out;
    EXPECT_NE(std::string::npos,
              result.out.find("Graphing On, Graph not generated.\n"));
    EXPECT_LT(result.maxRssKb, ordinaryKb + kExtraMemoryKb);
    // Nothing of the file is dropped: its last line gets its line end and
    // the day's line follows.
    EXPECT_EQ(static_cast<std::uintmax_t>(kGigabyte) + 2 + 42,
              fs::file_size(dir.path() / "murel.nfo"));
    std::cout << "[ figures  ] 1 GB garbage history ("
              << (head.empty() ? "one word" : "garbage line")
              << "): " << result.maxRssKb << " KB peak memory, an ordinary run "
              << ordinaryKb << " KB\n";
  }
}

TEST(HostileInput, ConfigurationOfLongBinaryLines) {
  std::mt19937 random(7);
  std::string config;
  for (int line = 0; line < 64; ++line) {
    for (int i = 0; i < 16384; ++i) {
      // Anything but line ends and the end-of-file byte.
      char c = static_cast<char>(random() & 0xFF);
      config += (c == '\n' || c == '\x1a') ? 'x' : c;
    }
    config += '\n';
  }
  config += "Graph On\nGraphOut Graphs.BBS\n";
  ScratchDir dir;
  writeGraphBoard(dir);
  dir.write("Murel.Cfg", config);
  const auto result = runChild(dir, kGraphBoardToday, {});
  EXPECT_EQ(0, result.exitCode) << result.out;
  EXPECT_LT(result.maxRssKb, ordinaryRunKb() + kExtraMemoryKb);
  EXPECT_TRUE(dir.exists("Murel.BBS"));
  EXPECT_TRUE(isWholeHistory(dir.read("murel.nfo")));
}

// The graphs never overwrite a file the run reads or writes; the sysop is
// told as for a GraphOut that cannot be opened.
TEST(HostileInput, GraphOutNamingTheRunsOwnFiles) {
  for (const char* name : {"Murel.BBS", "murel.txt", "USER.BBS", "murel.nfo",
                           "BBSTAT01.BBS", "Murel.Cfg"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    writeGraphBoard(dir);
    dir.write("Murel.Cfg", std::string("Graph On\r\nOnExit MENU\r\nGraphOut ") +
                               name + "\r\n");
    const Snapshot before =
        snapshot(dir, {"USER.BBS", "BBSTAT01.BBS", "Murel.Cfg"});
    const std::string history = dir.read("murel.nfo");
    const auto result = runChild(dir, kGraphBoardToday, {});
    EXPECT_EQ(0, result.exitCode) << result.out;
    EXPECT_NE(std::string::npos,
              result.out.find(std::string("\tUnable to open ") + name +
                              " (GraphOut), no graph written.\n"))
        << result.out;
    EXPECT_EQ(before, snapshot(dir, {"USER.BBS", "BBSTAT01.BBS", "Murel.Cfg"}));
    const std::string color = dir.read("Murel.BBS");
    EXPECT_EQ(std::string::npos, color.find("\x0fS" + std::string(name)));
    EXPECT_EQ("\x0fSMENU\n", color.substr(color.size() - 7));
    const std::string now = dir.read("murel.nfo");
    EXPECT_TRUE(isWholeHistory(now));
    EXPECT_EQ(history.substr(42), now.substr(0, 14 * 42));
  }
}

}  // namespace
}  // namespace murel::testing
