// The Win32 platform layer against the real disk: the same guarantees as
// the POSIX one, checked where Windows does things its own way.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "input_file_checks.h"
#include "platform/file_names.h"
#include "platform/real_file_system.h"
#include "platform/win32_links.h"
#include "windows/windows_support.h"

namespace murel {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::TempDir;
using testing::utf8Path;

// Reads through the FileSystem interface in 7-byte chunks, so reads that stop mid-content are
// exercised; a failed open comes back as text, so a comparison with it shows the error.
std::string readInput(FileSystem& disk, const std::string& path) {
  std::string error;
  auto file = disk.openInput(path, error);
  if (!file) {
    return "<cannot open: " + error + ">";
  }
  std::string bytes;
  char buffer[7];
  // The loop ends when read returns 0; readError then tells an end of file from a failure and must
  // be empty.
  while (const std::size_t got = file->read(buffer, sizeof buffer)) {
    bytes.append(buffer, got);
  }
  EXPECT_EQ("", file->readError());
  return bytes;
}

DWORD attributesOf(const TempDir& dir, const std::string& name) {
  return ::GetFileAttributesW((dir.path() / utf8Path(name)).c_str());
}

// The system's words, as every error shows them: after the name, without
// Windows' line end and full stop.
void expectNamedReason(const std::string& error, const std::string& path) {
  // rfind at position 0 checks only the start: the path, a colon and a space.
  EXPECT_EQ(0u, error.rfind(path + ": ", 0)) << error;
  // At least one character of reason must follow "path: ".
  EXPECT_GT(error.size(), path.size() + 2) << error;
  // Stops here, so back() below never runs on an empty string.
  ASSERT_FALSE(error.empty());
  // The last character may be none of '.', '\r' or '\n'.
  EXPECT_EQ(std::string::npos, std::string(".\r\n").find(error.back()))
      << error;
}

TEST(Win32FileSystem, OutputReplacesTheTargetOnlyWhenCommitted) {
  TempDir dir;
  RealFileSystem disk;
  dir.write("Murel.BBS", "yesterday");
  std::string error;
  {
    // Dropped without commit at the end of this block.
    auto abandoned = disk.createOutput(dir / "Murel.BBS", error);
    ASSERT_NE(nullptr, abandoned) << error;
    const auto names = dir.names();
    // While open, the directory holds the target and the temporary written in its place.
    ASSERT_EQ(2u, names.size());
    // ".murel2-" and 16 hexadecimal digits, which the next run's cleanup
    // knows as its own.
    EXPECT_TRUE(isLeftoverTemporaryName(names[0])) << names[0];
  }
  // Destroying the uncommitted output keeps the old bytes and removes its temporary.
  EXPECT_EQ("yesterday", dir.read("Murel.BBS"));
  EXPECT_EQ(std::vector<std::string>{"Murel.BBS"}, dir.names())
      << "an abandoned output leaves no temporary file";

  auto output = disk.createOutput(dir / "Murel.BBS", error);
  ASSERT_NE(nullptr, output) << error;
  ASSERT_TRUE(output->commit("to\nday\x1a", error)) << error;
  EXPECT_EQ("to\nday\x1a", dir.read("Murel.BBS")) << "bytes, not text";
  EXPECT_EQ(std::vector<std::string>{"Murel.BBS"}, dir.names());
  // An output that has committed refuses a second commit.
  EXPECT_FALSE(output->commit("again", error));
}

// Windows refuses to replace a read-only file; the run replaces it anyway,
// as on POSIX, and the new file is read-only again. Hidden and system
// stay too.
TEST(Win32FileSystem, ReplacedFileKeepsItsAttributes) {
  // Each value is set on the old file; the check masks the new file's attributes with it, so other
  // bits the system adds do not matter.
  const DWORD cases[] = {
      FILE_ATTRIBUTE_READONLY,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
  };
  for (const DWORD kept : cases) {
    SCOPED_TRACE(kept);
    TempDir dir;
    RealFileSystem disk;
    dir.write("Murel.TXT", "old");
    ASSERT_TRUE(::SetFileAttributesW((dir.path() / "Murel.TXT").c_str(), kept));
    std::string error;
    auto output = disk.createOutput(dir / "Murel.TXT", error);
    ASSERT_NE(nullptr, output) << error;
    ASSERT_TRUE(output->commit("new", error)) << error;
    EXPECT_EQ("new", dir.read("Murel.TXT"));
    EXPECT_EQ(kept, attributesOf(dir, "Murel.TXT") & kept);
    // Replacing leaves no temporary behind.
    EXPECT_EQ(1u, dir.names().size());
  }
}

// Gives the DACL as SDDL text, so two states compare as strings; marker strings stand for a failed
// read or conversion.
std::wstring permissionsOf(const fs::path& file) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  // The call allocates descriptor, freed with LocalFree below; dacl points into it.
  if (::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return L"<unreadable>";
  }
  wchar_t* text = nullptr;
  ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
  std::wstring sddl = text != nullptr ? text : L"<none>";
  ::LocalFree(text);
  ::LocalFree(descriptor);
  return sddl;
}

// Who may read and write the bulletin stays as it was: a run by an
// administrator must not take the board account's rights away.
TEST(Win32FileSystem, ReplacedFileKeepsItsPermissions) {
  TempDir dir;
  RealFileSystem disk;
  dir.write("Murel.BBS", "old");
  const fs::path target = dir.path() / "Murel.BBS";
  // Only Administrators may change it, and everybody may read it.
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;FA;;;BA)(A;;FR;;;WD)", SDDL_REVISION_1, &wanted, nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted));
  // PROTECTED_DACL_SECURITY_INFORMATION keeps the folder's inheritable entries out, which is what
  // puts "D:P" in the text read back.
  ASSERT_EQ(ERROR_SUCCESS,
            ::SetNamedSecurityInfoW(
                const_cast<wchar_t*>(target.c_str()), SE_FILE_OBJECT,
                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                nullptr, nullptr, dacl, nullptr));
  ::LocalFree(wanted);
  const std::wstring before = permissionsOf(target);
  // Without "D:P" the protection did not hold, so comparing before and after would prove nothing.
  if (before.find(L"D:P") == std::wstring::npos) {
    GTEST_SKIP() << "this system keeps no access control list of a file "
                    "(wine makes them up from the Unix permissions)";
  }

  std::string error;
  auto output = disk.createOutput(dir / "Murel.BBS", error);
  ASSERT_NE(nullptr, output) << error;
  ASSERT_TRUE(output->commit("new", error)) << error;
  EXPECT_EQ("new", dir.read("Murel.BBS"));
  // The whole SDDL text is compared, so any entry added, lost or changed fails.
  EXPECT_EQ(before, permissionsOf(target));
}

// The board's files may hold any name the board gave them.
TEST(Win32FileSystem, NamesAreUtf8BothWays) {
  TempDir dir;
  RealFileSystem disk;
  // Given as UTF-8 bytes; the wide path checked below is the same name, so any other conversion
  // shows up as a missing file.
  const std::string name = "Grüße \xce\xa9 \xe2\x96\x88.BBS";
  std::string error;
  auto output = disk.createOutput(dir / name, error);
  ASSERT_NE(nullptr, output) << error;
  ASSERT_TRUE(output->commit("bytes", error)) << error;
  EXPECT_NE(
      INVALID_FILE_ATTRIBUTES,
      ::GetFileAttributesW((dir.path() / L"Grüße \u03a9 \u2588.BBS").c_str()));
  EXPECT_EQ("bytes", readInput(disk, dir / name));
  std::map<std::string, EntryKind> kinds;
  // The listing gives names as UTF-8, which must match name exactly.
  for (const auto& entry : disk.listDirectory(dir / "")) {
    kinds[entry.name] = entry.kind;
  }
  EXPECT_EQ(EntryKind::regularFile, kinds[name]);
  ASSERT_TRUE(disk.appendToFile(dir / name, "line\r\n", error)) << error;
  EXPECT_EQ("bytes\r\nline\r\n", dir.read(name));
}

TEST(Win32FileSystem, OnlyRegularFilesAreReadOrReplaced) {
  TempDir dir;
  RealFileSystem disk;
  fs::create_directory(dir.path() / "Murel.TXT");
  // An empty reason makes the find check pass for any text, leaving only expectNamedReason's
  // checks for those paths.
  const std::map<std::string, std::string> cases = {
      {dir / "Murel.TXT", "Is a directory"},
      {"NUL", "a device"},
      {"CON", "a device"},
      {"COM1", "a device"},
      {"\\\\.\\NUL", "a device"},
      {dir / "missing", ""},
      {dir / "no\\such\\dir", ""},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_EQ(nullptr, disk.openInput(path, error));
    expectNamedReason(error, path);
    EXPECT_NE(std::string::npos, error.find(reason)) << error;
    // A missing file may be created, so only opening it must fail; every other path must also
    // refuse create and append.
    if (path != dir / "missing") {
      error.clear();
      EXPECT_EQ(nullptr, disk.createOutput(path, error));
      expectNamedReason(error, path);
      EXPECT_NE(std::string::npos, error.find(reason)) << error;
      error.clear();
      EXPECT_FALSE(disk.appendToFile(path, "line\r\n", error));
      expectNamedReason(error, path);
    }
  }
  // The failed create neither removed nor replaced the directory in its way.
  EXPECT_TRUE(fs::is_directory(dir.path() / "Murel.TXT"));
  EXPECT_EQ(std::vector<std::string>{"Murel.TXT"}, dir.names());
}

// Whatever stands at the history's fixed temporary name is stale; it goes,
// and a real directory there is reported.
TEST(Win32FileSystem, FixedTemporaryNameIsCreatedAfresh) {
  // A plain and a read-only stale file at the fixed name must both be replaced.
  for (const DWORD attributes :
       {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_READONLY}}) {
    TempDir dir;
    RealFileSystem disk;
    dir.write("murel.nfo", "old\r\n");
    dir.write("murel.$$T", "a killed run's half file");
    ::SetFileAttributesW((dir.path() / "murel.$$T").c_str(), attributes);
    std::string error;
    // The third argument names the temporary instead of a random one; it is the same every run, so
    // anything already there is left from an earlier run.
    auto output = disk.createOutput(dir / "murel.nfo", error, "murel.$$T");
    ASSERT_NE(nullptr, output) << error;
    ASSERT_TRUE(output->commit("new\r\n", error)) << error;
    EXPECT_EQ("new\r\n", dir.read("murel.nfo"));
    // Only the target remains: the stale file is not left beside it.
    EXPECT_EQ(std::vector<std::string>{"murel.nfo"}, dir.names());
  }
  TempDir dir;
  RealFileSystem disk;
  // A directory at the fixed name is not removed; createOutput fails and the error names the
  // temporary, not the target.
  fs::create_directory(dir.path() / "murel.$$T");
  std::string error;
  EXPECT_EQ(nullptr, disk.createOutput(dir / "murel.nfo", error, "murel.$$T"));
  expectNamedReason(error, "murel.$$T");
}

// The history's reader stops at the first 0x1A, so an appended line must go
// there, whatever padding or dead text follows it.
TEST(Win32FileSystem, AppendPutsTheLineWhereTheReaderStops) {
  const std::string line = "20261212    1  2  3\r\n";
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"", line},
      {"old\r\n", "old\r\n" + line},
      {"old", "old\r\n" + line},
      {"old\r\n" + std::string(70000, '\x1a'), "old\r\n" + line},
      {"old\r\n\x1a"
       "dead text\r\n",
       "old\r\n" + line},
      {std::string(70000, 'y') + "\x1a",
       std::string(70000, 'y') + "\r\n" + line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.substr(0, 12) + "... (" +
                 std::to_string(c.before.size()) + " bytes)");
    TempDir dir;
    RealFileSystem disk;
    // The empty case leaves no file at all, and the append must create it.
    if (!c.before.empty()) {
      dir.write("murel.nfo", c.before);
    }
    std::string error;
    ASSERT_TRUE(disk.appendToFile(dir / "murel.nfo", line, error)) << error;
    EXPECT_EQ(c.after, dir.read("murel.nfo"));
  }
}

TEST(Win32FileSystem, ModifiedDateIsTheLocalDayOfTheLastWrite) {
  TempDir dir;
  RealFileSystem disk;
  dir.write("murel.nfo", "x");
  // 23:30 local on a leap day: in a zone west of UTC, say UTC-5, that is 04:30 on 1 March in UTC,
  // so modifiedDate must convert back to local time to give 29 February.
  SYSTEMTIME local{};
  local.wYear = 2024;
  local.wMonth = 2;
  local.wDay = 29;
  local.wHour = 23;
  local.wMinute = 30;
  FILETIME localTime{};
  FILETIME written{};
  ASSERT_TRUE(::SystemTimeToFileTime(&local, &localTime));
  ASSERT_TRUE(::LocalFileTimeToFileTime(&localTime, &written));
  HANDLE file =
      ::CreateFileW((dir.path() / "murel.nfo").c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  // Only the last-write time is set; null leaves creation and access times as they are.
  ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &written));
  ::CloseHandle(file);
  EXPECT_EQ((Date{2024, 2, 29}), disk.modifiedDate(dir / "murel.nfo"));
  EXPECT_FALSE(disk.modifiedDate(dir / "missing").has_value());
  EXPECT_TRUE(disk.exists(dir / "murel.nfo"));
  EXPECT_FALSE(disk.exists(dir / "missing"));
}

TEST(Win32FileSystem, ReadGoesOnWhereSeekSentIt) {
  TempDir dir;
  // Ten bytes, each different, so any offset read can be told by its content.
  dir.write("murel.wkl", "0123456789");
  RealFileSystem disk;
  testing::expectReadsGoOnWhereSeekSentThem(disk, dir / "murel.wkl");
}

TEST(Win32FileSystem, LeftoverTemporariesOfKilledRunsAreRemoved) {
  TempDir dir;
  const std::string leftover = temporaryName("murel2", 0x0123456789abcdefULL);
  const std::string viewers = temporaryName("murel2-view", 1);
  // This and .Murel.BBS.77.0.tmp must go; the other prefix, the user file and the directory named
  // like a temporary must stay.
  dir.write(leftover, "half");
  dir.write(".Murel.BBS.77.0.tmp", "half");
  dir.write(viewers, "being written");
  dir.write("USER.BBS", "keep");
  fs::create_directory(dir.path() / temporaryName("murel2", 2));
  const fs::path old = fs::current_path();
  // removeLeftoverTemporaries takes no path, so dir becomes the current directory and the old one
  // comes back right after, before any check can stop the test.
  fs::current_path(dir.path());
  RealFileSystem disk;
  disk.removeLeftoverTemporaries();
  fs::current_path(old);
  EXPECT_EQ((std::vector<std::string>{temporaryName("murel2", 2), viewers,
                                      "USER.BBS"}),
            dir.names());
}

TEST(Win32FileSystem, ProgramDirectoryHoldsTheRunningProgram) {
  const std::string dir = executableDirectory();
  ASSERT_FALSE(dir.empty());
  // The directory ends in a backslash, so a file name can be appended directly.
  EXPECT_EQ('\\', dir.back());
  EXPECT_TRUE(fs::exists(utf8Path(dir + "murel_tests.exe")));
}

// The lock is a named mutex, which a thread may take again: a second
// lockRun in the same process must still wait, as it does in another
// process.
TEST(Win32RunLock, SecondHolderWaitsUntilTheFirstLetsGo) {
  TempDir dir;
  RealFileSystem disk;
  // dir / "" gives the board path with a trailing separator; the "." form below must map to the
  // same lock.
  const std::string board = dir / "";
  std::string error;
  // lockRun hands the lock out through this pointer; resetting it releases the lock.
  std::unique_ptr<RunLock> first;
  ASSERT_EQ(LockStatus::held,
            disk.lockRun(board, milliseconds(0), first, error))
      << error;
  std::unique_ptr<RunLock> second;
  // A zero wait reports busy at once; the 100 ms wait runs out the same way.
  EXPECT_EQ(LockStatus::busy,
            disk.lockRun(board, milliseconds(0), second, error));
  EXPECT_EQ(LockStatus::busy,
            disk.lockRun(board, milliseconds(100), second, error));
  // The same directory by another name is the same lock.
  EXPECT_EQ(LockStatus::busy,
            disk.lockRun(dir / ".", milliseconds(0), second, error));
  LockStatus other = LockStatus::unavailable;
  // Another thread of this process must find it busy too, although a mutex can be taken again by
  // the thread that owns it.
  std::thread elsewhere(
      [&] { other = disk.lockRun(board, milliseconds(0), second, error); });
  elsewhere.join();
  EXPECT_EQ(LockStatus::busy, other);
  // A busy result leaves the out pointer null.
  EXPECT_EQ(nullptr, second);

  // Releasing first lets the next lockRun succeed at once.
  first.reset();
  EXPECT_EQ(LockStatus::held,
            disk.lockRun(board, milliseconds(0), second, error));
  second.reset();
  EXPECT_TRUE(dir.names().empty()) << "no lock file is made";
}

TEST(Win32RunLock, DirectoryThatCannotBeLockedIsReportedNotWaitedFor) {
  TempDir dir;
  RealFileSystem disk;
  dir.write("file", "");
  // A missing path and a plain file both come back unavailable, not busy, so the 30-second wait is
  // never spent.
  for (const std::string& path : {dir / "gone", dir / "file"}) {
    SCOPED_TRACE(path);
    std::unique_ptr<RunLock> lock;
    std::string error;
    EXPECT_EQ(LockStatus::unavailable,
              disk.lockRun(path, milliseconds(30000), lock, error));
    EXPECT_EQ(nullptr, lock);
    EXPECT_FALSE(error.empty());
  }
}

// Links cannot be made under wine, so the rule that decides which links
// are followed is checked on its own, with the accounts Windows knows.
TEST(Win32Links, OnlyLinksOfThisAccountAdministratorsOrSystemAreFollowed) {
  // Builds a built-in account or group SID in a buffer sized for any SID.
  const auto wellKnown = [](WELL_KNOWN_SID_TYPE type) {
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    EXPECT_TRUE(::CreateWellKnownSid(type, nullptr, sid.data(), &size));
    return sid;
  };
  // An account of a domain, as a board's own account would be.
  const auto account = [](DWORD rid) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID made = nullptr;
    // Five sub-authorities, three of them fixed and rid last, so me and board differ only in rid.
    EXPECT_TRUE(::AllocateAndInitializeSid(&nt, 5, SECURITY_NT_NON_UNIQUE, 1, 2,
                                           3, rid, 0, 0, 0, &made));
    // Copied out, so FreeSid can release the system-allocated SID at once.
    std::vector<BYTE> sid(static_cast<BYTE*>(made),
                          static_cast<BYTE*>(made) + ::GetLengthSid(made));
    ::FreeSid(made);
    return sid;
  };
  auto me = account(1001);
  auto board = account(1002);
  auto admins = wellKnown(WinBuiltinAdministratorsSid);
  auto system = wellKnown(WinLocalSystemSid);
  auto everyone = wellKnown(WinWorldSid);
  auto users = wellKnown(WinBuiltinUsersSid);
  const struct {
    const char* owner;
    PSID sid;
    bool follow;
  } cases[] = {
      {"this account", me.data(), true},
      {"Administrators", admins.data(), true},
      {"LocalSystem", system.data(), true},
      {"another account", board.data(), false},
      {"Everyone", everyone.data(), false},
      {"Users", users.data(), false},
      {"no owner", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner);
    // The second argument is the running account; a link it owns is followed, one owned by any
    // other account is not.
    EXPECT_EQ(c.follow, mayFollowLinkOwnedBy(c.sid, me.data()));
  }
  // With no current account given, a domain account's link is refused while Administrators' is
  // still followed.
  EXPECT_FALSE(mayFollowLinkOwnedBy(board.data(), nullptr));
  EXPECT_TRUE(mayFollowLinkOwnedBy(admins.data(), nullptr));
}

}  // namespace
}  // namespace murel
