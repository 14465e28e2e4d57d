// A nightly run as root in a board directory that the board's own account
// can write. That account plants links, FIFOs and files under every name
// the programs use; nothing outside the board may change, and every run
// ends with its usual message and exit code.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "child_process.h"
#include "graph_board.h"

namespace murel::testing {
namespace {

namespace fs = std::filesystem;

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
};

// The board's account: "nobody" stands in for it.
std::optional<Account> boardAccount() {
  const passwd* entry = ::getpwnam("nobody");
  if (::geteuid() != 0 || entry == nullptr) {
    return std::nullopt;
  }
  return Account{entry->pw_uid, entry->pw_gid};
}

void giveTo(const fs::path& path, const Account& account) {
  ASSERT_EQ(0, ::lchown(path.c_str(), account.uid, account.gid)) << path;
}

// Yesterday's board, every file and the directory itself the board
// account's.
void writeBoard(const ScratchDir& board, const Account& account) {
  writeGraphBoard(board);
  for (const auto& entry : fs::directory_iterator(board.path())) {
    giveTo(entry.path(), account);
  }
  giveTo(board.path(), account);
}

// Everything about the files outside the board that a run could change.
using Outside = std::map<std::string, std::tuple<std::string, mode_t, uid_t>>;
Outside look(const ScratchDir& outside) {
  Outside files;
  for (const auto& entry : fs::directory_iterator(outside.path())) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    files[entry.path().filename().string()] = {
        outside.read(entry.path().filename().string()), info.st_mode,
        info.st_uid};
  }
  return files;
}

// A root-only file, and a directory where a new file would show.
struct RootsFiles {
  ScratchDir dir;
  fs::path secret;
  fs::path absent;
  RootsFiles() : secret(dir.path() / "secret"), absent(dir.path() / "new") {
    dir.write("secret", "root:only:19000:0:99999:7:::\n");
    ::chmod(secret.c_str(), 0600);
    ::chmod(dir.path().c_str(), 0700);
  }
};

std::string refusal(const std::string& name, const Account& account) {
  return name + ": a link owned by another account (user id " +
         std::to_string(account.uid) + ") is not followed\n";
}

TEST(HostileBoard, PlantedLinksAreNeverFollowedByARootRun) {
  const auto account = boardAccount();
  if (!account) {
    GTEST_SKIP() << "needs root and the account \"nobody\"";
  }
  struct Case {
    std::string name;
    int exitCode;
    std::string message;  // what the run prints about it
  };
  const Case cases[] = {
      {"USER.BBS", 1,
       "\nCouldn't open USER.BBS file.\nAre we in the wrong directory?\n" +
           refusal("USER.BBS", *account)},
      {"Murel.BBS", 1,
       "\nCouldn't create Murel.BBS file.\nNo disk space?\n" +
           refusal("Murel.BBS", *account)},
      {"Murel.TXT", 1,
       "\nCouldn't create Murel.TXT file.\nNo disk space?\n" +
           refusal("Murel.TXT", *account)},
      {"Murel.Cfg", 0,
       "Reading Murel.Cfg\nUsing default colors.\n" +
           refusal("Murel.Cfg", *account)},
      {"murel.nfo", 1,
       "Error opening Murel.NFO, for append.\n"
       "Murel will not generate any graph information\n" +
           refusal("murel.nfo", *account)},
      {"Graphs.BBS", 0,
       "\tUnable to open Graphs.BBS (GraphOut), no graph written.\n\t" +
           refusal("Graphs.BBS", *account)},
      // Only the entry goes, never what it points to.
      {"murel.$$T", 0, "Writing Graph portion\n"},
      {"murel.lck", 0, "Writing Graph portion\n"},
      {".murel2-0000000000000000.tmp", 0, "Writing Graph portion\n"},
      // Passed over like a dangling link: the sums stop at nothing.
      {"BBSTAT03.BBS", 0, "Writing Graph portion\n"},
  };
  for (const Case& c : cases) {
    for (const bool toExisting : {true, false}) {
      SCOPED_TRACE(c.name + (toExisting ? " -> root-only file" : " -> new"));
      RootsFiles roots;
      ScratchDir board;
      writeBoard(board, *account);
      const fs::path planted = board.path() / c.name;
      fs::remove(planted);
      fs::create_symlink(toExisting ? roots.secret : roots.absent, planted);
      giveTo(planted, *account);
      const Outside before = look(roots.dir);

      const ChildResult result = runChild(board, kGraphBoardToday, {});
      EXPECT_EQ(c.exitCode, result.exitCode) << result.out;
      EXPECT_NE(std::string::npos, result.out.find(c.message)) << result.out;
      EXPECT_EQ(before, look(roots.dir));
      EXPECT_FALSE(fs::exists(roots.absent));
      EXPECT_EQ(std::string::npos, result.out.find("root:only"));
      if (c.name != "murel.$$T") {
        EXPECT_TRUE(fs::is_symlink(planted)) << "the link itself stays";
      }
    }
  }
}

TEST(HostileBoard, FifosAndDevicesNeitherHangNorFeedARun) {
  const auto account = boardAccount();
  if (!account) {
    GTEST_SKIP() << "needs root and the account \"nobody\"";
  }
  const std::pair<std::string, int> cases[] = {
      {"USER.BBS", 1},  {"Murel.BBS", 1},    {"Murel.TXT", 1},
      {"Murel.Cfg", 0}, {"murel.nfo", 1},    {"Graphs.BBS", 0},
      {"murel.$$T", 0}, {"BBSTAT01.BBS", 0},
  };
  for (const auto& [name, exitCode] : cases) {
    SCOPED_TRACE(name);
    ScratchDir board;
    writeBoard(board, *account);
    const fs::path planted = board.path() / name;
    fs::remove(planted);
    ASSERT_EQ(0, ::mkfifo(planted.c_str(), 0666));
    giveTo(planted, *account);
    const ChildResult result = runChild(board, kGraphBoardToday, {});
    EXPECT_EQ(exitCode, result.exitCode) << result.out;
    // A node file that is no regular file is passed over without a word,
    // like a dangling link.
    if (name != "murel.$$T" && name != "BBSTAT01.BBS") {
      EXPECT_NE(std::string::npos,
                result.out.find(name + ": a FIFO, not a regular file"))
          << result.out;
    }
  }
}

// The history is reached through root's own link into another file system:
// it is rewritten there, and every replaced file stays the board account's.
TEST(HostileBoard, RootRunKeepsOwnersAndFollowsRootsOwnLinks) {
  const auto account = boardAccount();
  if (!account) {
    GTEST_SKIP() << "needs root and the account \"nobody\"";
  }
  ScratchDir board;
  writeBoard(board, *account);
  ScratchDir shm(fs::exists("/dev/shm") ? fs::path("/dev/shm")
                                        : fs::temp_directory_path());
  fs::copy_file(board.path() / "murel.nfo", shm.path() / "murel.nfo");
  giveTo(shm.path() / "murel.nfo", *account);
  fs::remove(board.path() / "murel.nfo");
  fs::create_symlink(shm.path() / "murel.nfo", board.path() / "murel.nfo");
  for (const char* name : {"Murel.BBS", "Murel.TXT", "Graphs.BBS"}) {
    ::chmod((board.path() / name).c_str(), 04664);
  }
  const ChildResult result = runChild(board, kGraphBoardToday, {});
  EXPECT_EQ(0, result.exitCode) << result.out;
  EXPECT_TRUE(fs::is_symlink(board.path() / "murel.nfo"));
  EXPECT_TRUE(isWholeHistory(shm.read("murel.nfo")));
  EXPECT_EQ(15u * 42, shm.read("murel.nfo").size()) << "trimmed there";
  for (const fs::path& file :
       {board.path() / "Murel.BBS", board.path() / "Murel.TXT",
        board.path() / "Graphs.BBS", shm.path() / "murel.nfo"}) {
    SCOPED_TRACE(file.string());
    struct stat info {};
    ASSERT_EQ(0, ::stat(file.c_str(), &info));
    EXPECT_EQ(account->uid, info.st_uid);
    EXPECT_EQ(account->gid, info.st_gid);
    EXPECT_EQ(0u, info.st_mode & 07000) << "no set-id bits";
  }
  EXPECT_TRUE(leftoverTemporaries(board).empty());
  EXPECT_EQ(1, std::distance(fs::directory_iterator(shm.path()),
                             fs::directory_iterator()));

  // The board account's next run finds its files as they were.
  ::chown(shm.path().c_str(), account->uid, account->gid);
  ChildOptions asBoard;
  asBoard.unprivileged = true;
  const ChildResult next = runChild(
      board, {kGraphBoardToday.year, kGraphBoardToday.month, 16}, asBoard);
  EXPECT_EQ(0, next.exitCode) << next.out;
}

// Root's lock file of an earlier version, readable by root alone, neither
// stops the board account's run nor leaves it unlocked.
TEST(HostileBoard, OldRootOnlyLockFileDoesNotStopTheBoardAccount) {
  const auto account = boardAccount();
  if (!account) {
    GTEST_SKIP() << "needs root and the account \"nobody\"";
  }
  ScratchDir board;
  writeBoard(board, *account);
  board.write("murel.lck", "");
  ::chmod((board.path() / "murel.lck").c_str(), 0600);
  ChildOptions asBoard;
  asBoard.unprivileged = true;
  const ChildResult result = runChild(board, kGraphBoardToday, asBoard);
  EXPECT_EQ(0, result.exitCode) << result.out;
}

int runView(const std::vector<std::string>& args, std::string& err) {
  std::string command = MUREL2_VIEW_BINARY;
  for (const auto& arg : args) {
    command += " '" + arg + "'";
  }
  command += " 2>&1 >/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  char block[4096];
  while (const std::size_t got = std::fread(block, 1, sizeof block, pipe)) {
    err.append(block, got);
  }
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostileBoard, ViewNeitherReadsNorWritesThroughAPlantedLink) {
  const auto account = boardAccount();
  if (!account) {
    GTEST_SKIP() << "needs root and the account \"nobody\"";
  }
  for (const bool toExisting : {true, false}) {
    SCOPED_TRACE(toExisting);
    RootsFiles roots;
    ScratchDir board;
    writeBoard(board, *account);
    const fs::path target = toExisting ? roots.secret : roots.absent;
    fs::create_symlink(target, board.path() / "MUREL.ANS");
    giveTo(board.path() / "MUREL.ANS", *account);
    fs::create_symlink(target, board.path() / "in.bbs");
    giveTo(board.path() / "in.bbs", *account);
    const Outside before = look(roots.dir);

    std::string err;
    EXPECT_NE(0, runView({"-o", (board.path() / "MUREL.ANS").string(),
                          (board.path() / "Murel.BBS").string()},
                         err));
    EXPECT_NE(std::string::npos, err.find("MUREL.ANS: a link owned by")) << err;
    err.clear();
    EXPECT_NE(0, runView({(board.path() / "in.bbs").string()}, err));
    EXPECT_NE(std::string::npos, err.find("in.bbs: a link owned by")) << err;
    EXPECT_EQ(before, look(roots.dir));
    EXPECT_FALSE(fs::exists(roots.absent));
  }
}

}  // namespace
}  // namespace murel::testing
