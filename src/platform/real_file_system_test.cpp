#include "platform/real_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "scratch_dir.h"

namespace murel {
namespace {

namespace fs = std::filesystem;

std::string readInput(FileSystem& disk, const std::string& path) {
  auto file = disk.openInput(path);
  if (!file) {
    return "<cannot open>";
  }
  std::string bytes;
  char buffer[7];
  while (const std::size_t got = file->read(buffer, sizeof buffer)) {
    bytes.append(buffer, got);
  }
  return bytes;
}

TEST(RealFileSystem, OutputReplacesTheTargetOnlyWhenCommitted) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  const std::string target = (dir.path() / "Murel.BBS").string();
  dir.write("Murel.BBS", "yesterday");
  ::chmod(target.c_str(), 0640);
  {
    auto abandoned = disk.createOutput(target);
    ASSERT_NE(nullptr, abandoned);
  }
  EXPECT_EQ("yesterday", dir.read("Murel.BBS"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path()),
                             fs::directory_iterator()))
      << "an abandoned output leaves no temporary file";

  auto output = disk.createOutput(target);
  ASSERT_NE(nullptr, output);
  EXPECT_EQ("yesterday", dir.read("Murel.BBS"));
  std::string error;
  ASSERT_TRUE(output->commit("today", error)) << error;
  EXPECT_EQ("today", dir.read("Murel.BBS"));
  struct stat info {};
  ASSERT_EQ(0, ::stat(target.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
}

TEST(RealFileSystem, OutputThroughASymlinkReplacesItsTarget) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  fs::create_directory(dir.path() / "real");
  dir.write("real/Murel.BBS", "old");
  fs::create_symlink("real/Murel.BBS", dir.path() / "Murel.BBS");
  auto output = disk.createOutput((dir.path() / "Murel.BBS").string());
  ASSERT_NE(nullptr, output);
  std::string error;
  ASSERT_TRUE(output->commit("new", error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "Murel.BBS"));
  EXPECT_EQ("new", dir.read("real/Murel.BBS"));
}

TEST(RealFileSystem, NamesHeldByDirectoriesCannotBeCreatedOrRead) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  fs::create_directory(dir.path() / "Murel.TXT");
  EXPECT_EQ(nullptr, disk.createOutput((dir.path() / "Murel.TXT").string()));
  EXPECT_EQ(nullptr, disk.openInput((dir.path() / "Murel.TXT").string()));
  EXPECT_EQ(nullptr, disk.createOutput((dir.path() / "no/such/dir").string()));
  EXPECT_EQ(nullptr, disk.openInput((dir.path() / "missing").string()));
}

TEST(RealFileSystem, NamedTemporaryFileAndAppend) {
  testing::ScratchDir dir;
  RealFileSystem disk;
  const std::string nfo = (dir.path() / "murel.nfo").string();
  std::string error;
  ASSERT_TRUE(disk.appendToFile(nfo, "one\n", error)) << error;
  ASSERT_TRUE(disk.appendToFile(nfo, "two\n", error)) << error;
  EXPECT_EQ("one\ntwo\n", readInput(disk, nfo));
  testing::ScratchDir other;
  const std::string edited = (other.path() / "murel.nfo").string();
  other.write("murel.nfo", "old\x1a");
  ASSERT_TRUE(disk.appendToFile(edited, "new\r\n", error)) << error;
  EXPECT_EQ("old\r\nnew\r\n", readInput(disk, edited));

  auto output = disk.createOutput(nfo, (dir.path() / "murel.$$T").string());
  ASSERT_NE(nullptr, output);
  EXPECT_TRUE(dir.exists("murel.$$T"));
  ASSERT_TRUE(output->commit("two\n", error)) << error;
  EXPECT_FALSE(dir.exists("murel.$$T"));
  EXPECT_EQ("two\n", readInput(disk, nfo));
  EXPECT_TRUE(disk.modifiedDate(nfo).has_value());
  EXPECT_FALSE(disk.modifiedDate(nfo + ".missing").has_value());
}

TEST(RealFileSystem, ListingReportsKindsThroughSymlinks) {
  testing::ScratchDir dir;
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  dir.write("BBSTAT01.BBS", "x");
  fs::create_directory(dir.path() / "BBSTAT02.BBS");
  fs::create_symlink("BBSTAT01.BBS", dir.path() / "BBSTAT03.BBS");
  fs::create_symlink("missing", dir.path() / "BBSTAT04.BBS");
  RealFileSystem disk;
  std::map<std::string, EntryKind> kinds;
  for (const auto& entry : disk.listCurrentDirectory()) {
    kinds[entry.name] = entry.kind;
  }
  fs::current_path(old);
  EXPECT_EQ(EntryKind::regularFile, kinds["BBSTAT01.BBS"]);
  EXPECT_EQ(EntryKind::directory, kinds["BBSTAT02.BBS"]);
  EXPECT_EQ(EntryKind::regularFile, kinds["BBSTAT03.BBS"]);
  EXPECT_EQ(EntryKind::other, kinds["BBSTAT04.BBS"]);
}

}  // namespace
}  // namespace murel
