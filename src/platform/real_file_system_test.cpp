/*
 * Exercises RealFileSystem on a real POSIX disk. Each test builds files, links, FIFOs or limits in
 * a scratch directory with the standard library and POSIX calls, then drives the object through
 * its FileSystem methods. It then checks the disk directly with lstat, entry counts and ScratchDir
 * reads. Outputs must replace their target only at commit, through one temporary file that is
 * counted while open and gone afterwards. Tests that chown, or plant another account's links, need
 * root and skip otherwise.
 */
#include "platform/real_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "input_file_checks.h"
#include "platform/file_names.h"
#include "scratch_dir.h"

namespace murel {
namespace {

namespace fs = std::filesystem;

// An account that is neither root nor the one running the tests.
constexpr uid_t kOtherAccount = 4242;

// Returns a marker holding the open error instead of content, so an equality check shows why the
// open failed. The 7-byte buffer makes any longer file take several read calls, and a zero return
// ends the loop.
std::string readInput(FileSystem& disk, const std::string& path) {
  std::string error;
  auto file = disk.openInput(path, error);
  if (!file) {
    return "<cannot open: " + error + ">";
  }
  std::string bytes;
  char buffer[7];
  while (const std::size_t got = file->read(buffer, sizeof buffer)) {
    bytes.append(buffer, got);
  }
  return bytes;
}

// Uses lstat, so a link's own mode and owner are seen rather than its target's. A failed call is
// recorded as a test failure and yields a zeroed struct.
struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
  return info;
}

// Counts every entry, hidden ones included, so an open output's temporary file shows up as one
// more.
std::size_t entryCount(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A symlink at `link` to `target`, owned by `owner` (which needs root
// unless it is the running account).
void plantLink(const std::string& target, const fs::path& link, uid_t owner) {
  fs::create_symlink(target, link);
  // lchown changes the link itself, whereas chown would change the file it points to.
  ASSERT_EQ(0, ::lchown(link.c_str(), owner, owner)) << link;
}

TEST(RealFileSystem, OutputReplacesTheTargetOnlyWhenCommitted) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  const std::string target = (dir.path() / "Murel.BBS").string();
  dir.write("Murel.BBS", "yesterday");
  ::chmod(target.c_str(), 0640);
  std::string error;
  {
    auto abandoned = disk.createOutput(target, error);
    ASSERT_NE(nullptr, abandoned) << error;
    // While the output is open, its temporary file stands beside the target: two entries.
    EXPECT_EQ(2u, entryCount(dir.path()));
  }
  EXPECT_EQ("yesterday", dir.read("Murel.BBS"));
  EXPECT_EQ(1u, entryCount(dir.path()))
      << "an abandoned output leaves no temporary file";

  auto output = disk.createOutput(target, error);
  ASSERT_NE(nullptr, output) << error;
  EXPECT_EQ("yesterday", dir.read("Murel.BBS"));
  ASSERT_TRUE(output->commit("today", error)) << error;
  EXPECT_EQ("today", dir.read("Murel.BBS"));
  // The replacement takes the target's 0640 mode, not a mode of its own.
  EXPECT_EQ(0640u, statOf(target).st_mode & 07777);
  EXPECT_EQ(1u, entryCount(dir.path()));
}

// The temporary file is made beside the link's final target, so a link into
// another directory (or file system) is replaced there in one rename.
// Large outputs go out in pieces; a piece that fails (here a file size
// limit, as a full disk would) must keep the half-written file from ever
// replacing the target.
TEST(RealFileSystem, OutputWrittenInPiecesIsCommittedWholeOrNotAtAll) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  const std::string target = (dir.path() / "murel.wks").string();
  dir.write("murel.wks", "last night");
  std::string error;
  auto output = disk.createOutput(target, error);
  ASSERT_NE(nullptr, output) << error;
  ASSERT_TRUE(output->write("one ", error)) << error;
  ASSERT_TRUE(output->write("two ", error)) << error;
  ASSERT_TRUE(output->commit("three", error)) << error;
  EXPECT_EQ("one two three", dir.read("murel.wks"));
  // Once committed, the output refuses further writes.
  EXPECT_FALSE(output->write("more", error));

  struct rlimit saved {};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
  // SIGXFSZ is ignored so that writing past the size limit fails with an error instead of killing
  // the test process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  auto failing = disk.createOutput(target, error);
  ASSERT_NE(nullptr, failing) << error;
  struct rlimit small = saved;
  // Caps any file this process writes at 6 bytes.
  small.rlim_cur = 6;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  const bool first = failing->write("1234", error);
  // The first 4 bytes fit; the next 4 would take the file to 8 bytes, past the cap of 6, so this
  // write fails.
  const bool second = failing->write("5678", error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ("File too large", error);
  error.clear();
  // Commit still reports the earlier write error, even with no bytes of its own, and the target
  // keeps its committed content.
  EXPECT_FALSE(failing->commit("", error));
  EXPECT_EQ("File too large", error);
  EXPECT_EQ("one two three", dir.read("murel.wks"));
  failing.reset();
  // Dropping the failed output takes its temporary file away too.
  EXPECT_EQ(1u, entryCount(dir.path()));
}

TEST(RealFileSystem, OwnLinkIsFollowedAndItsTargetReplacedInItsOwnDirectory) {
  testing::ScratchDir dir;
  testing::ScratchDir elsewhere(
      fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path());
  RealFileSystem disk;
  elsewhere.write("Murel.BBS", "old");
  fs::create_symlink(elsewhere.path() / "Murel.BBS", dir.path() / "Murel.BBS");
  std::string error;
  auto output = disk.createOutput((dir.path() / "Murel.BBS").string(), error);
  ASSERT_NE(nullptr, output) << error;
  // The temporary file appears beside the link's target, not beside the link.
  EXPECT_EQ(1u, entryCount(dir.path()));
  EXPECT_EQ(2u, entryCount(elsewhere.path()));
  ASSERT_TRUE(output->commit("new", error)) << error;
  // The link itself survives; only the file it points to is replaced.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "Murel.BBS"));
  EXPECT_EQ("new", elsewhere.read("Murel.BBS"));
  EXPECT_EQ(1u, entryCount(elsewhere.path()));
}

// What an account that can write the board directory may plant there for a
// run as root: each name a link of its own to a file outside the board.
TEST(RealFileSystem, AnotherAccountsLinkIsNeverFollowed) {
  // lchown to another account's id needs root.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can make a link owned by another account";
  }
  testing::ScratchDir dir;
  testing::ScratchDir outside;
  outside.write("secret", "root only");
  const fs::path secret = outside.path() / "secret";
  fs::create_directory(dir.path() / "sub");
  plantLink(secret.string(), dir.path() / "link", kOtherAccount);
  // A link to a directory, used as a middle component of the path, is refused as well.
  plantLink(outside.path().string(), dir.path() / "sub" / "dirlink",
            kOtherAccount);
  // A link of the running account to another account's link is still
  // refused at the second hop.
  fs::create_symlink("link", dir.path() / "chain");
  // A dangling link: following it would create a new file outside the board.
  plantLink((outside.path() / "new").string(), dir.path() / "dangling",
            kOtherAccount);
  RealFileSystem disk;
  // Each planted path must be refused by every method that takes a path: open, create, append and
  // date.
  for (const std::string name :
       {"link", "sub/dirlink/secret", "chain", "dangling"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir.path() / name).string();
    std::string error;
    EXPECT_EQ(nullptr, disk.openInput(path, error));
    EXPECT_NE(std::string::npos, error.find("owned by another account"))
        << error;
    error.clear();
    EXPECT_EQ(nullptr, disk.createOutput(path, error));
    EXPECT_NE(std::string::npos, error.find("owned by another account"))
        << error;
    EXPECT_FALSE(disk.appendToFile(path, "line\r\n", error));
    EXPECT_FALSE(disk.modifiedDate(path).has_value());
  }
  // Nothing outside was read, created or changed.
  EXPECT_EQ("root only", outside.read("secret"));
  EXPECT_FALSE(outside.exists("new"));
  EXPECT_EQ(1u, entryCount(outside.path()));

  // Listed like a dangling link, so that no node file is taken from it.
  std::map<std::string, EntryKind> kinds;
  for (const auto& entry : disk.listDirectory(dir.path().string())) {
    kinds[entry.name] = entry.kind;
  }
  EXPECT_EQ(EntryKind::other, kinds["link"]);

  // Root's own links may be followed: root made them.
  plantLink(secret.string(), dir.path() / "rootlink", 0);
  EXPECT_EQ("root only", readInput(disk, (dir.path() / "rootlink").string()));
}

TEST(RealFileSystem, OnlyRegularFilesAreReadAndNothingWaitsOnAFifo) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  fs::create_directory(dir.path() / "Murel.TXT");
  // Opening a FIFO for reading blocks until a writer comes, so this test would hang unless the
  // FIFO is refused without opening it.
  ASSERT_EQ(0, ::mkfifo((dir.path() / "fifo").c_str(), 0666));
  // This link belongs to the running account, so it is followed to /dev/zero, a character device.
  fs::create_symlink("/dev/zero", dir.path() / "device");
  const std::map<std::string, std::string> cases = {
      {"Murel.TXT", "Is a directory"}, {"fifo", "a FIFO"},
      {"device", "a device"},          {"missing", "No such file"},
      {"no/such/dir", "No such file"},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    const std::string path = (dir.path() / name).string();
    std::string error;
    EXPECT_EQ(nullptr, disk.openInput(path, error));
    EXPECT_NE(std::string::npos, error.find(reason)) << error;
    // Each error also names the path, so the message says which file was refused.
    EXPECT_NE(std::string::npos, error.find(name)) << error;
    // A missing name is skipped for createOutput, which makes new files; "no/such/dir" is still
    // expected to fail there.
    if (name != "missing") {
      EXPECT_EQ(nullptr, disk.createOutput(path, error));
    }
  }
}

// Whatever stands at the history's fixed temporary name is stale or
// planted; it goes, and only the entry goes.
TEST(RealFileSystem, FixedTemporaryNameIsCreatedAfreshWhateverStandsThere) {
  testing::ScratchDir outside;
  outside.write("target", "untouched");
  // Four things that may stand at the fixed name: a link to an existing file, a dangling link, a
  // FIFO, and a leftover regular file.
  const std::function<void(const fs::path&)> plant[] = {
      [&](const fs::path& at) {
        fs::create_symlink(outside.path() / "target", at);
      },
      [&](const fs::path& at) {
        fs::create_symlink(outside.path() / "absent", at);
      },
      [](const fs::path& at) { ASSERT_EQ(0, ::mkfifo(at.c_str(), 0666)); },
      [](const fs::path& at) {
        std::ofstream(at) << "a killed run's half file";
      },
  };
  for (const auto& planted : plant) {
    testing::ScratchDir dir;
    RealFileSystem disk;
    const std::string nfo = (dir.path() / "murel.nfo").string();
    dir.write("murel.nfo", "old\r\n");
    planted(dir.path() / "murel.$$T");
    std::string error;
    auto output = disk.createOutput(nfo, error, "murel.$$T");
    ASSERT_NE(nullptr, output) << error;
    ASSERT_TRUE(output->commit("new\r\n", error)) << error;
    EXPECT_EQ("new\r\n", dir.read("murel.nfo"));
    // symlink_status looks at the name itself, so even a dangling link left there would count as
    // present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "murel.$$T")));
  }
  // The link's target was neither written nor joined by a new file.
  EXPECT_EQ("untouched", outside.read("target"));
  EXPECT_EQ(1u, entryCount(outside.path()));
}

TEST(RealFileSystem, ReplacedFileKeepsItsOwnerAndLosesSetIdBits) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  const fs::path target = dir.path() / "murel.nfo";
  dir.write("murel.nfo", "old");
  // 06775 sets setuid and setgid on top of rwxrwxr-x.
  ASSERT_EQ(0, ::chmod(target.c_str(), 06775));
  const bool root = ::geteuid() == 0;
  // Only root can give the file to another account; without root, the owner checks are skipped.
  if (root) {
    ASSERT_EQ(0, ::chown(target.c_str(), kOtherAccount, kOtherAccount));
  }
  std::string error;
  auto output = disk.createOutput(target.string(), error);
  ASSERT_NE(nullptr, output) << error;
  ASSERT_TRUE(output->commit("new", error)) << error;
  const struct stat info = statOf(target);
  // The replacement keeps rwxrwxr-x but drops both set-id bits.
  EXPECT_EQ(0775u, info.st_mode & 07777);
  if (root) {
    EXPECT_EQ(kOtherAccount, info.st_uid);
    EXPECT_EQ(kOtherAccount, info.st_gid);
  }
}

TEST(RealFileSystem, TemporaryNameFitsBesideTheLongestTargetName) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  // 255 bytes is the usual limit on one file name, so this passes only if the temporary name stays
  // within it whatever the target's length.
  const std::string longest(255, 'x');
  std::string error;
  auto output = disk.createOutput((dir.path() / longest).string(), error);
  ASSERT_NE(nullptr, output) << error;
  ASSERT_TRUE(output->commit("page", error)) << error;
  EXPECT_EQ("page", dir.read(longest));
}

// The history's reader stops at the first 0x1A, so an appended line must go
// there, whatever padding or dead text follows it.
TEST(RealFileSystem, AppendPutsTheLineWhereTheReaderStops) {
  const std::string line = "20261212    1  2  3\r\n";
  // Each case pairs a file's bytes with what it must hold afterwards. A last line without a line
  // end gets CR LF first, and a 0x1A run of any length is cut. Any text after the first 0x1A is
  // dropped too. The runs of 64 and 65 straddle the 64-byte tail that TextEndFinder keeps. In the
  // 70000-byte text, that tail is all 'y', so CR LF is added.
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"", line},
      {"old\r\n", "old\r\n" + line},
      {"old", "old\r\n" + line},
      {"old\r\n" + std::string(64, '\x1a'), "old\r\n" + line},
      {"old\r\n" + std::string(65, '\x1a'), "old\r\n" + line},
      {"old\r\n" + std::string(4096, '\x1a'), "old\r\n" + line},
      {"old\r\n" + std::string(70000, '\x1a'), "old\r\n" + line},
      {"old\r\n\x1a"
       "dead text\r\n",
       "old\r\n" + line},
      {std::string(70000, 'y') + "\x1a",
       std::string(70000, 'y') + "\r\n" + line},
      {"\x1a\x1a", line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.substr(0, 12) + "... (" +
                 std::to_string(c.before.size()) + " bytes)");
    testing::ScratchDir dir;
    RealFileSystem disk;
    // An empty `before` means no file at all, so the append must create it.
    if (!c.before.empty()) {
      dir.write("murel.nfo", c.before);
    }
    std::string error;
    ASSERT_TRUE(
        disk.appendToFile((dir.path() / "murel.nfo").string(), line, error))
        << error;
    EXPECT_EQ(c.after, dir.read("murel.nfo"));
  }
}

TEST(RealFileSystem, ReadErrorIsToldApartFromTheEndOfTheFile) {
  RealFileSystem disk;
  std::string error;
  // Reading a process's memory from offset 0 fails: nothing is mapped there.
  auto file = disk.openInput("/proc/self/mem", error);
  ASSERT_NE(nullptr, file) << error;
  char buffer[16];
  // A failed read returns 0, just as the end of the file does; only readError tells the two apart.
  EXPECT_EQ(0u, file->read(buffer, sizeof buffer));
  EXPECT_FALSE(file->readError().empty());

  testing::ScratchDir dir;
  dir.write("USER.BBS", "abc");
  auto good = disk.openInput((dir.path() / "USER.BBS").string(), error);
  ASSERT_NE(nullptr, good) << error;
  EXPECT_EQ(3u, good->read(buffer, sizeof buffer));
  EXPECT_EQ(0u, good->read(buffer, sizeof buffer));
  // At a true end of file, readError stays empty.
  EXPECT_EQ("", good->readError());
}

TEST(RealFileSystem, ReadGoesOnWhereSeekSentIt) {
  testing::ScratchDir dir;
  dir.write("murel.wkl", "0123456789");
  RealFileSystem disk;
  testing::expectReadsGoOnWhereSeekSentThem(
      disk, (dir.path() / "murel.wkl").string());
}

TEST(RealFileSystem, LeftoverTemporariesOfKilledRunsAreRemoved) {
  testing::ScratchDir dir;
  const fs::path old = fs::current_path();
  // A name in the program's own temporary pattern, built with temporaryName, stands for a killed
  // run's half-written file.
  const std::string leftover = temporaryName("murel2", 0x0123456789abcdefULL);
  dir.write(leftover, "half");
  dir.write(".Murel.BBS.77.0.tmp", "half");
  // Carries the program name but not the temporary pattern, so it must stay.
  dir.write(".murel2-notours.tmp", "keep");
  dir.write("USER.BBS", "keep");
  // A directory and a link bearing temporary names must both survive, so only the files they hold
  // or point to stay untouched.
  fs::create_directory(dir.path() / temporaryName("murel2", 1));
  testing::ScratchDir outside;
  outside.write("target", "keep");
  fs::create_symlink(outside.path() / "target",
                     dir.path() / temporaryName("murel2", 2));
  // Cleanup works on the current directory, so the test moves into the scratch directory and
  // restores the old one before checking.
  fs::current_path(dir.path());
  RealFileSystem disk;
  disk.removeLeftoverTemporaries();
  fs::current_path(old);
  EXPECT_FALSE(dir.exists(leftover));
  EXPECT_FALSE(dir.exists(".Murel.BBS.77.0.tmp"));
  EXPECT_TRUE(dir.exists(".murel2-notours.tmp"));
  EXPECT_TRUE(dir.exists("USER.BBS"));
  EXPECT_TRUE(fs::is_directory(dir.path() / temporaryName("murel2", 1)));
  EXPECT_TRUE(fs::is_symlink(dir.path() / temporaryName("murel2", 2)));
  EXPECT_EQ("keep", outside.read("target"));
}

TEST(RealFileSystem, ListingReportsKindsThroughSymlinks) {
  testing::ScratchDir dir;
  dir.write("BBSTAT01.BBS", "x");
  fs::create_directory(dir.path() / "BBSTAT02.BBS");
  // A relative link resolves from its own directory, so it names the regular file beside it.
  fs::create_symlink("BBSTAT01.BBS", dir.path() / "BBSTAT03.BBS");
  fs::create_symlink("missing", dir.path() / "BBSTAT04.BBS");
  RealFileSystem disk;
  std::map<std::string, EntryKind> kinds;
  for (const auto& entry : disk.listDirectory(dir.path().string())) {
    kinds[entry.name] = entry.kind;
  }
  EXPECT_EQ(EntryKind::regularFile, kinds["BBSTAT01.BBS"]);
  EXPECT_EQ(EntryKind::directory, kinds["BBSTAT02.BBS"]);
  EXPECT_EQ(EntryKind::regularFile, kinds["BBSTAT03.BBS"]);
  // Kinds come from each link's target; a dangling link has none, so it is listed as other.
  EXPECT_EQ(EntryKind::other, kinds["BBSTAT04.BBS"]);
}

}  // namespace
}  // namespace murel
