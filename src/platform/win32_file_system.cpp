// The disk, the run lock and the program's place on Windows, through the
// wide-character API. Names are UTF-8 everywhere else in the program and
// are converted at this border; file contents are never converted.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_names.h"
#include "platform/real_file_system.h"
#include "platform/text_mode.h"
#include "platform/win32_links.h"

namespace murel {

namespace {

constexpr int kMostTempTries = 100;
constexpr DWORD kBlockBytes = 65536;
// A bulletin that the board is showing to a caller is held open, and
// Windows will not replace an open file. The board closes it again within
// moments, so the replace is retried before the night's run gives up.
constexpr std::chrono::milliseconds kReplaceRetry{100};
constexpr std::chrono::seconds kReplaceWait{5};
constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes a replaced file keeps besides read-only, which needs
// handling of its own.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The POSIX build says so through strerror(EISDIR); the same words here
// keep the messages of both builds alike.
constexpr std::string_view kDirectoryText = "Is a directory";
constexpr std::string_view kDeviceText = "a device, not a regular file";
constexpr std::string_view kRefusedLinkText =
    "a link owned by another account is not followed";

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) {
      ::CloseHandle(handle_);
    }
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int size = ::MultiByteToWideChar(
      CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), size);
  return wide;
}

std::string narrow(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                         static_cast<int>(wide.size()), nullptr,
                                         0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                        utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The system's own words for `code`, without the line end and the full
// stop that Windows puts after them, so that they read like the strerror()
// texts of the POSIX build: "Murel.BBS: Access is denied".
std::string systemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) {
    text = narrow(std::wstring_view(buffer, length));
  }
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' ||
                           text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) {
    text = "system error " + std::to_string(code);
  }
  return text;
}

std::string failure(const std::string& path, DWORD code) {
  return path + ": " + systemMessage(code);
}

bool isSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// How much of `path` names where it starts ("C:\", "C:", "\\server\share\",
// "\\?\C:\", "\"); 0 for a path relative to the current directory. The
// entries after it are the ones checked for links.
std::size_t rootLength(const std::wstring& path) {
  std::size_t pos = 0;
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3])) {
    pos = 4;
    if (path.compare(pos, 4, L"UNC\\") == 0) {
      pos += 4;
      for (int part = 0; part < 2; ++part) {
        while (pos < path.size() && !isSeparator(path[pos])) {
          ++pos;
        }
        pos = std::min(pos + 1, path.size());
      }
      return pos;
    }
  } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    pos = 2;
    for (int part = 0; part < 2; ++part) {
      while (pos < path.size() && !isSeparator(path[pos])) {
        ++pos;
      }
      pos = std::min(pos + 1, path.size());
    }
    return pos;
  }
  if (path.size() >= pos + 2 && path[pos + 1] == L':') {
    pos += 2;
  }
  if (pos < path.size() && isSeparator(path[pos])) {
    ++pos;
  }
  return pos;
}

// NUL, CON, COM1, LPT1 (with any extension on older Windows) and "\\.\"
// names reach devices, never files. Windows itself tells which names do.
bool isDeviceName(const std::wstring& path) {
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) &&
      path[2] == L'.' && isSeparator(path[3])) {
    return true;
  }
  wchar_t full[MAX_PATH];
  const DWORD length =
      ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return length >= 4 && length < MAX_PATH && full[0] == L'\\' &&
         full[1] == L'\\' && full[2] == L'.' && full[3] == L'\\';
}

// The account the program runs as, read once.
PSID currentUser() {
  static const std::vector<BYTE> user = [] {
    std::vector<BYTE> bytes;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
      return bytes;
    }
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    bytes.resize(size);
    if (size == 0 ||
        !::GetTokenInformation(token, TokenUser, bytes.data(), size, &size)) {
      bytes.clear();
    }
    ::CloseHandle(token);
    return bytes;
  }();
  return user.empty()
             ? nullptr
             : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

enum class LinkCheck { notLink, mayFollow, refused };

// Looks at the reparse point `name` itself, never at what it leads to:
// symbolic links and junctions are links; other reparse points (cloud
// placeholders, deduplicated files) stand for the file itself.
LinkCheck checkLink(const std::wstring& name) {
  UniqueHandle link(::CreateFileW(
      name.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
      nullptr));
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!link || !::GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo,
                                               &tag, sizeof tag)) {
    // A link whose owner cannot be read is not trusted.
    return LinkCheck::refused;
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      !IsReparseTagNameSurrogate(tag.ReparseTag)) {
    return LinkCheck::notLink;
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD result =
      ::GetSecurityInfo(link.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                        &owner, nullptr, nullptr, nullptr, &descriptor);
  const bool follow =
      result == ERROR_SUCCESS && mayFollowLinkOwnedBy(owner, currentUser());
  ::LocalFree(descriptor);
  return follow ? LinkCheck::mayFollow : LinkCheck::refused;
}

// What stands at a name once the checks that every name gets are passed.
struct Examined {
  std::wstring wide;  // the name as Windows takes it
  bool exists = false;
  DWORD attributes = 0;           // of what a followed link leads to
  DWORD missing = ERROR_SUCCESS;  // why it does not exist
  bool lastIsLink = false;        // the name itself is a followed link
};

// Refuses device names and links of other accounts anywhere on the way to
// `path`, then looks at what stands there. False, with `error` set, when
// the name may not be used at all.
bool examine(const std::string& path, Examined& what, std::string& error) {
  what.wide = widen(path);
  if (what.wide.empty()) {
    error = failure(path, ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (isDeviceName(what.wide)) {
    error = path + ": " + std::string(kDeviceText);
    return false;
  }
  // Every entry on the way is looked at by the path that leads to it. The
  // current directory and its parents are where the run was started, as
  // on POSIX, and are not checked.
  std::size_t pos = rootLength(what.wide);
  while (pos < what.wide.size()) {
    std::size_t end = pos;
    while (end < what.wide.size() && !isSeparator(what.wide[end])) {
      ++end;
    }
    const std::wstring_view part(what.wide.data() + pos, end - pos);
    if (!part.empty() && part != L"." && part != L"..") {
      const std::wstring prefix = what.wide.substr(0, end);
      const DWORD attributes = ::GetFileAttributesW(prefix.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        break;
      }
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const LinkCheck check = checkLink(prefix);
        if (check == LinkCheck::refused) {
          error = path + ": " + std::string(kRefusedLinkText);
          return false;
        }
        what.lastIsLink =
            check == LinkCheck::mayFollow && end == what.wide.size();
      }
    }
    pos = end + 1;
  }
  if (what.lastIsLink) {
    // The link's own attributes say nothing about its target.
    UniqueHandle target(::CreateFileW(what.wide.c_str(), FILE_READ_ATTRIBUTES,
                                      kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (target && ::GetFileInformationByHandle(target.get(), &info)) {
      what.exists = true;
      what.attributes = info.dwFileAttributes;
    } else {
      what.missing = ::GetLastError();
    }
    return true;
  }
  what.attributes = ::GetFileAttributesW(what.wide.c_str());
  what.exists = what.attributes != INVALID_FILE_ATTRIBUTES;
  if (!what.exists) {
    what.missing = ::GetLastError();
  }
  return true;
}

bool isDirectory(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Checks that an opened handle is a regular file: a name can be swapped
// for something else between the look and the open.
bool isRegularFile(HANDLE file, const std::string& path, std::string& error) {
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    error = path + ": " + std::string(kDeviceText);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) {
    error = failure(path, ::GetLastError());
    return false;
  }
  if (isDirectory(info.dwFileAttributes)) {
    error = path + ": " + std::string(kDirectoryText);
    return false;
  }
  return true;
}

// Opens `path` for reading as a regular file; an invalid handle, with
// `error` set, otherwise.
UniqueHandle openRegular(const std::string& path, const Examined& what,
                         DWORD access, DWORD share, DWORD disposition,
                         std::string& error) {
  if (what.exists && isDirectory(what.attributes)) {
    error = path + ": " + std::string(kDirectoryText);
    return {};
  }
  UniqueHandle file(::CreateFileW(what.wide.c_str(), access, share, nullptr,
                                  disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    error = failure(path, ::GetLastError());
    return {};
  }
  if (!isRegularFile(file.get(), path, error)) {
    return {};
  }
  return file;
}

class Win32InputFile : public InputFile {
 public:
  explicit Win32InputFile(UniqueHandle file) : file_(std::move(file)) {
    LARGE_INTEGER size{};
    size_ = ::GetFileSizeEx(file_.get(), &size) && size.QuadPart > 0
                ? static_cast<std::uint64_t>(size.QuadPart)
                : 0;
  }

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size && error_.empty()) {
      const DWORD want =
          static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
      DWORD got = 0;
      if (!::ReadFile(file_.get(), buffer + done, want, &got, nullptr)) {
        error_ = systemMessage(::GetLastError());
        break;
      }
      if (got == 0) {
        break;
      }
      done += got;
    }
    return done;
  }

  bool seek(std::uint64_t offset) override {
    if (!error_.empty()) {
      return false;
    }
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(
        std::min<std::uint64_t>(offset, std::numeric_limits<LONGLONG>::max()));
    if (!::SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) {
      error_ = systemMessage(::GetLastError());
      return false;
    }
    return true;
  }
  std::string readError() const override { return error_; }
  std::uint64_t size() const override { return size_; }

 private:
  UniqueHandle file_;
  std::uint64_t size_ = 0;
  std::string error_;
};

bool writeAll(HANDLE file, std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const DWORD want =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(file, bytes.data(), want, &put, nullptr)) {
      error = systemMessage(::GetLastError());
      return false;
    }
    if (put == 0) {
      error = systemMessage(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(put);
  }
  return true;
}

bool setAttributes(const std::wstring& name, DWORD attributes) {
  // 0 would mean "leave them as they are".
  return ::SetFileAttributesW(name.c_str(), attributes == 0
                                                ? FILE_ATTRIBUTE_NORMAL
                                                : attributes) != 0;
}

bool mayBeInUse(DWORD reason) {
  return reason == ERROR_SHARING_VIOLATION || reason == ERROR_ACCESS_DENIED ||
         reason == ERROR_LOCK_VIOLATION;
}

// Moves the finished `temp` over `target` in one step. A target that is
// held open is retried for a while; a read-only target is replaced and
// the new file made read-only again, as a rewrite in place by its owner
// would have left it.
bool replaceTarget(const std::wstring& temp, const std::wstring& target,
                   std::string& error) {
  const DWORD old = ::GetFileAttributesW(target.c_str());
  const bool exists = old != INVALID_FILE_ATTRIBUTES;
  const bool readOnly = exists && (old & FILE_ATTRIBUTE_READONLY) != 0;
  const DWORD made = ::GetFileAttributesW(temp.c_str());
  if (exists && (old & kKeptAttributes) != 0 &&
      made != INVALID_FILE_ATTRIBUTES) {
    setAttributes(temp, made | (old & kKeptAttributes));
  }
  if (readOnly &&
      !setAttributes(target, old & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    error = systemMessage(::GetLastError());
    return false;
  }
  const auto giveUp = std::chrono::steady_clock::now() + kReplaceWait;
  DWORD reason = ERROR_SUCCESS;
  bool retried = false;
  while (!::MoveFileExW(temp.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    reason = ::GetLastError();
    if (!mayBeInUse(reason) || std::chrono::steady_clock::now() >= giveUp) {
      break;
    }
    retried = true;
    std::this_thread::sleep_for(kReplaceRetry);
    reason = ERROR_SUCCESS;
  }
  if (readOnly) {
    // The new file on success, the old one back as it was otherwise.
    const DWORD now = ::GetFileAttributesW(target.c_str());
    if (now != INVALID_FILE_ATTRIBUTES) {
      setAttributes(target, now | FILE_ATTRIBUTE_READONLY);
    }
  }
  if (reason != ERROR_SUCCESS) {
    error = systemMessage(reason);
    if (retried) {
      error += " (retried for " + std::to_string(kReplaceWait.count()) +
               " seconds; is the file open in another program?)";
    }
    return false;
  }
  return true;
}

class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(UniqueHandle file, std::wstring temp, std::wstring target)
      : file_(std::move(file)),
        temp_(std::move(temp)),
        target_(std::move(target)) {}
  ~Win32OutputFile() override {
    file_.reset();
    if (!committed_) {
      ::DeleteFileW(temp_.c_str());
    }
  }
  Win32OutputFile(const Win32OutputFile&) = delete;
  Win32OutputFile& operator=(const Win32OutputFile&) = delete;

  bool write(std::string_view bytes, std::string& error) override {
    if (committed_ || !file_) {
      error = "already written";
      return false;
    }
    if (writeError_.empty() && !writeAll(file_.get(), bytes, writeError_)) {
      error = writeError_;
      return false;
    }
    error = writeError_;
    return writeError_.empty();
  }

  bool commit(std::string_view bytes, std::string& error) override {
    if (committed_ || !file_) {
      error = "already written";
      return false;
    }
    // A piece that failed to go out leaves a file that must never replace
    // the target.
    if (!writeError_.empty()) {
      error = writeError_;
      file_.reset();
      return false;
    }
    bool ok = writeAll(file_.get(), bytes, error);
    if (ok && !::FlushFileBuffers(file_.get())) {
      error = systemMessage(::GetLastError());
      ok = false;
    }
    const BOOL closed = ::CloseHandle(file_.release());
    if (ok && !closed) {
      error = systemMessage(::GetLastError());
      ok = false;
    }
    // Both names are in the one directory the target was found in, so the
    // move never crosses a volume and is a rename.
    if (!ok || !replaceTarget(temp_, target_, error)) {
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  UniqueHandle file_;
  std::wstring temp_;
  std::wstring target_;
  std::string writeError_;
  bool committed_ = false;
};

unsigned long long randomNumber() {
  unsigned long long value = 0;
  if (::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    // Without the system's generator the name is still new: the exclusive
    // create below refuses any name that already stands.
    value = static_cast<unsigned long long>(
                std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<unsigned long long>(::GetCurrentProcessId()) << 40);
  }
  return value;
}

// Removes the entry `name` whatever it is, but a real directory: a link is
// removed itself, never what it leads to.
void removeEntry(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return;
  }
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (isDirectory(attributes)) {
    if (link) {
      ::RemoveDirectoryW(name.c_str());
    }
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    setAttributes(name, attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  ::DeleteFileW(name.c_str());
}

// Creates a new temporary file in `directory` (empty or ending in a
// separator): never an existing file, never through a link.
UniqueHandle createTemporary(const std::wstring& directory,
                             std::string_view program,
                             std::string_view fixedName, std::wstring& temp,
                             std::string& error) {
  // WRITE_DAC so that the target's permissions can be given to it; its
  // owner, the account running the program, always has that right.
  const DWORD access = GENERIC_WRITE | READ_CONTROL | WRITE_DAC;
  const auto create = [&](const std::string& name) {
    temp = directory + widen(name);
    return UniqueHandle(::CreateFileW(temp.c_str(), access, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
  };
  if (!fixedName.empty()) {
    // Whatever stands under the fixed name while the run holds its lock is
    // stale or planted; only the entry goes.
    const std::string name(fixedName);
    removeEntry(directory + widen(name));
    UniqueHandle file = create(name);
    if (!file) {
      error = failure(name, ::GetLastError());
    }
    return file;
  }
  std::string name;
  for (int tries = 0; tries < kMostTempTries; ++tries) {
    name = temporaryName(program, randomNumber());
    UniqueHandle file = create(name);
    const DWORD reason = file ? ERROR_SUCCESS : ::GetLastError();
    if (file ||
        (reason != ERROR_FILE_EXISTS && reason != ERROR_ALREADY_EXISTS)) {
      if (!file) {
        error = failure(name, reason);
      }
      return file;
    }
  }
  error = failure(name, ERROR_FILE_EXISTS);
  return {};
}

// Gives the new file the permissions of the one it replaces, as a rewrite
// in place would have kept them: a run by an administrator must not take
// the board account's rights to its bulletins away. Its owner stays the
// account that made it. A failure leaves the permissions the directory
// gives every new file.
void copyPermissions(const std::wstring& from, HANDLE to) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (dacl != nullptr &&
      ::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    const SECURITY_INFORMATION inheritance =
        (control & SE_DACL_PROTECTED) != 0
            ? PROTECTED_DACL_SECURITY_INFORMATION
            : UNPROTECTED_DACL_SECURITY_INFORMATION;
    ::SetSecurityInfo(to, SE_FILE_OBJECT,
                      DACL_SECURITY_INFORMATION | inheritance, nullptr, nullptr,
                      dacl, nullptr);
  }
  ::LocalFree(descriptor);
}

// The directory part of `path`, with its separator; empty for a bare name.
std::wstring directoryOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    return path.substr(0, slash + 1);
  }
  if (path.size() >= 2 && path[1] == L':') {
    return path.substr(0, 2);  // "C:name", in that drive's current directory
  }
  return {};
}

// The full name of what the followed link `link` leads to.
bool resolveLink(const std::wstring& link, std::wstring& target,
                 DWORD& reason) {
  UniqueHandle file(::CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                  nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    reason = ::GetLastError();
    return false;
  }
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        file.get(), name.data(), static_cast<DWORD>(name.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      reason = ::GetLastError();
      return false;
    }
    if (length < name.size()) {
      name.resize(length);
      target = std::move(name);
      return true;
    }
    name.resize(length + 1);
  }
}

// The directory's entries; `visit` gets each name and its find data.
template <typename Visit>
void forEachEntry(const std::wstring& directory, Visit visit) {
  std::wstring pattern = directory;
  if (!pattern.empty() && !isSeparator(pattern.back()) &&
      pattern.back() != L':') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE find =
      ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    visit(pattern.substr(0, pattern.size() - 1), found);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

// The run locks this process holds, by mutex name. A mutex may be taken
// again by the thread that holds it, so without this a second lockRun in
// one process would not wait as it does for another process (and as two
// flock() calls do on POSIX).
std::mutex heldLocksMutex;
std::set<std::wstring> heldLocks;

bool heldHere(const std::wstring& name) {
  const std::lock_guard<std::mutex> guard(heldLocksMutex);
  return heldLocks.count(name) != 0;
}

// Held for the run: a named mutex belongs to the thread that took it (the
// run's own, which also lets it go), and the system hands it on as
// abandoned when the process dies, so a killed run never leaves the board
// locked.
class MutexRunLock : public RunLock {
 public:
  MutexRunLock(HANDLE mutex, std::wstring name)
      : mutex_(mutex), name_(std::move(name)) {
    const std::lock_guard<std::mutex> guard(heldLocksMutex);
    heldLocks.insert(name_);
  }
  ~MutexRunLock() override {
    ::ReleaseMutex(mutex_.get());
    const std::lock_guard<std::mutex> guard(heldLocksMutex);
    heldLocks.erase(name_);
  }
  MutexRunLock(const MutexRunLock&) = delete;
  MutexRunLock& operator=(const MutexRunLock&) = delete;

 private:
  UniqueHandle mutex_;
  std::wstring name_;
};

}  // namespace

bool mayFollowLinkOwnedBy(PSID owner, PSID currentUser) {
  if (owner == nullptr || !::IsValidSid(owner)) {
    return false;
  }
  if (currentUser != nullptr && ::IsValidSid(currentUser) &&
      ::EqualSid(owner, currentUser)) {
    return true;
  }
  return ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
         ::IsWellKnownSid(owner, WinLocalSystemSid);
}

// Windows has no directory to sync: MoveFileEx with write-through makes
// each replacement durable by itself.
class DirectorySyncs {};

RealFileSystem::RealFileSystem(std::string program)
    : program_(std::move(program)),
      syncs_(std::make_shared<DirectorySyncs>()) {}

RealFileSystem::~RealFileSystem() = default;

std::unique_ptr<InputFile> RealFileSystem::openInput(const std::string& path,
                                                     std::string& error) {
  Examined what;
  if (!examine(path, what, error)) {
    return nullptr;
  }
  if (!what.exists) {
    error = failure(path, what.missing);
    return nullptr;
  }
  // Shared every way, so that the board may go on using its files.
  UniqueHandle file =
      openRegular(path, what, GENERIC_READ, kShareAll, OPEN_EXISTING, error);
  if (!file) {
    return nullptr;
  }
  return std::make_unique<Win32InputFile>(std::move(file));
}

std::unique_ptr<OutputFile> RealFileSystem::createOutput(
    const std::string& path, std::string& error,
    std::string_view fixedTempName) {
  Examined what;
  if (!examine(path, what, error)) {
    return nullptr;
  }
  if (what.exists && isDirectory(what.attributes)) {
    error = path + ": " + std::string(kDirectoryText);
    return nullptr;
  }
  if (!what.exists && what.missing != ERROR_FILE_NOT_FOUND) {
    error = failure(path, what.missing);
    return nullptr;
  }
  std::wstring target = what.wide;
  if (what.lastIsLink) {
    // The link stays and its target is replaced, beside which the
    // temporary file is made.
    DWORD reason = ERROR_SUCCESS;
    if (!resolveLink(what.wide, target, reason)) {
      error = failure(path, reason);
      return nullptr;
    }
  }
  std::wstring temp;
  UniqueHandle file = createTemporary(directoryOf(target), program_,
                                      fixedTempName, temp, error);
  if (!file) {
    return nullptr;
  }
  if (what.exists) {
    copyPermissions(target, file.get());
  }
  return std::make_unique<Win32OutputFile>(std::move(file), std::move(temp),
                                           std::move(target));
}

bool RealFileSystem::appendToFile(const std::string& path,
                                  std::string_view bytes, std::string& error) {
  Examined what;
  if (!examine(path, what, error)) {
    return false;
  }
  UniqueHandle file = openRegular(path, what, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ, OPEN_ALWAYS, error);
  if (!file) {
    return false;
  }
  // The reader stops at the first end-of-file byte, so the line goes there,
  // however much padding or old text lies behind it.
  TextEndFinder text;
  char block[kBlockBytes];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), block, sizeof block, &got, nullptr)) {
      error = failure(path, ::GetLastError());
      return false;
    }
    if (text.add({block, got})) {
      break;
    }
  }
  const auto end = static_cast<LONGLONG>(text.textBytes());
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) {
    error = failure(path, ::GetLastError());
    return false;
  }
  const TextAppend plan = planTextAppend(text.tail(), bytes);
  LARGE_INTEGER at{};
  at.QuadPart = end;
  const auto cutAtEnd = [&] {
    return ::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) &&
           ::SetEndOfFile(file.get());
  };
  if (size.QuadPart > end && !cutAtEnd()) {
    error = failure(path, ::GetLastError());
    return false;
  }
  if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) {
    error = failure(path, ::GetLastError());
    return false;
  }
  std::string writeError;
  if (!writeAll(file.get(), plan.bytes, writeError)) {
    error = path + ": " + writeError;
    // A full disk can take part of the line: cut it off again, or the torn
    // line would run into the next one appended and spoil both.
    if (cutAtEnd()) {
      ::FlushFileBuffers(file.get());
    }
    return false;
  }
  if (!::FlushFileBuffers(file.get())) {
    error = failure(path, ::GetLastError());
    return false;
  }
  if (!::CloseHandle(file.release())) {
    error = failure(path, ::GetLastError());
    return false;
  }
  return true;
}

bool RealFileSystem::exists(const std::string& path) {
  const std::wstring wide = widen(path);
  return !wide.empty() &&
         ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<Date> RealFileSystem::modifiedDate(const std::string& path) {
  Examined what;
  std::string error;
  if (!examine(path, what, error) || !what.exists) {
    return std::nullopt;
  }
  UniqueHandle file(::CreateFileW(what.wide.c_str(), FILE_READ_ATTRIBUTES,
                                  kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FILETIME written{};
  FILETIME local{};
  SYSTEMTIME day{};
  if (!file || !::GetFileTime(file.get(), nullptr, nullptr, &written) ||
      !::FileTimeToLocalFileTime(&written, &local) ||
      !::FileTimeToSystemTime(&local, &day)) {
    return std::nullopt;
  }
  return Date{day.wYear, day.wMonth, day.wDay};
}

std::vector<DirEntry> RealFileSystem::listCurrentDirectory() {
  return listDirectory(".");
}

std::vector<DirEntry> RealFileSystem::listDirectory(
    const std::string& directory) {
  Examined what;
  std::string error;
  if (!examine(directory.empty() ? std::string(".") : directory, what, error) ||
      !what.exists || !isDirectory(what.attributes)) {
    return {};
  }
  std::vector<DirEntry> entries;
  forEachEntry(what.wide, [&](const std::wstring& prefix,
                              const WIN32_FIND_DATAW& found) {
    DirEntry entry{narrow(found.cFileName), EntryKind::other};
    DWORD attributes = found.dwFileAttributes;
    bool known = true;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        IsReparseTagNameSurrogate(found.dwReserved0)) {
      // A link counts as what it leads to when it may be followed, and as
      // neither file nor directory otherwise, like one that leads nowhere.
      const std::wstring name = prefix + found.cFileName;
      known = checkLink(name) == LinkCheck::mayFollow;
      if (known) {
        UniqueHandle file(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                        kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        known = file && ::GetFileInformationByHandle(file.get(), &info);
        attributes = info.dwFileAttributes;
      }
    }
    if (known) {
      entry.kind = isDirectory(attributes) ? EntryKind::directory
                   : (attributes & FILE_ATTRIBUTE_DEVICE) != 0
                       ? EntryKind::other
                       : EntryKind::regularFile;
    }
    entries.push_back(std::move(entry));
  });
  return entries;
}

LockStatus RealFileSystem::lockRun(const std::string& directory,
                                   std::chrono::milliseconds wait,
                                   std::unique_ptr<RunLock>& lock,
                                   std::string& error) {
  // The lock is a mutex named after the directory's identity (its volume
  // and file index), not a lock file: there is no file to plant a link
  // under, to leave behind, or to find held by another account, and every
  // name of the directory (a drive letter, a share, a junction) gives the
  // same mutex.
  UniqueHandle dir(::CreateFileW(widen(directory).c_str(), FILE_READ_ATTRIBUTES,
                                 kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!dir || !::GetFileInformationByHandle(dir.get(), &info)) {
    error = systemMessage(::GetLastError());
    return LockStatus::unavailable;
  }
  if (!isDirectory(info.dwFileAttributes)) {
    error = systemMessage(ERROR_DIRECTORY);
    return LockStatus::unavailable;
  }
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"murel2-%08lx-%08lx%08lx",
                info.dwVolumeSerialNumber, info.nFileIndexHigh,
                info.nFileIndexLow);
  // Every account may wait for it and release it, so that the nightly job
  // (a service, an administrator) and the sysop by hand exclude each other.
  PSECURITY_DESCRIPTOR everyone = nullptr;
  ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:(A;;0x00100001;;;WD)", SDDL_REVISION_1, &everyone, nullptr);
  SECURITY_ATTRIBUTES security{sizeof security, everyone, FALSE};
  const DWORD access = SYNCHRONIZE | MUTEX_MODIFY_STATE;
  // The global name reaches every session; an account that may not create
  // global objects, with no run holding one yet, uses its own session's.
  HANDLE mutex = ::CreateMutexExW(
      &security, (L"Global\\" + std::wstring(name)).c_str(), 0, access);
  if (mutex == nullptr) {
    mutex = ::CreateMutexExW(
        &security, (L"Local\\" + std::wstring(name)).c_str(), 0, access);
  }
  const DWORD reason = ::GetLastError();
  ::LocalFree(everyone);
  if (mutex == nullptr) {
    error = systemMessage(reason);
    return LockStatus::unavailable;
  }
  const auto giveUp = std::chrono::steady_clock::now() + wait;
  const auto left = [&giveUp] {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUp - std::chrono::steady_clock::now());
    return static_cast<DWORD>(
        std::clamp<long long>(millis.count(), 0, INFINITE - 1));
  };
  const std::wstring held(name);
  while (heldHere(held) && left() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const DWORD waited =
      heldHere(held) ? WAIT_TIMEOUT : ::WaitForSingleObject(mutex, left());
  switch (waited) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its last holder died: the lock is free
      lock = std::make_unique<MutexRunLock>(mutex, held);
      return LockStatus::held;
    case WAIT_TIMEOUT:
      ::CloseHandle(mutex);
      return LockStatus::busy;
    default:
      error = systemMessage(::GetLastError());
      ::CloseHandle(mutex);
      return LockStatus::unavailable;
  }
}

void RealFileSystem::removeLeftoverTemporaries() {
  std::vector<std::wstring> leftovers;
  forEachEntry(
      L".", [&](const std::wstring& prefix, const WIN32_FIND_DATAW& found) {
        if ((found.dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            isLeftoverTemporaryName(narrow(found.cFileName))) {
          leftovers.push_back(prefix + found.cFileName);
        }
      });
  for (const std::wstring& name : leftovers) {
    ::DeleteFileW(name.c_str());
  }
}

std::string executableDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(),
                                              static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) {
      return {};
    }
    path.resize(path.size() * 2);
  }
  const auto slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) {
    return {};
  }
  return narrow(path.substr(0, slash + 1));
}

void setBinaryStandardOutput() {
  std::fflush(stdout);
  ::_setmode(::_fileno(stdout), _O_BINARY);
}

}  // namespace murel
