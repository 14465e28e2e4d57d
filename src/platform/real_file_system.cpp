#include "platform/real_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

#include "platform/file_names.h"
#include "platform/text_mode.h"

namespace murel {

namespace {

// Directories are only ever searched through, never read, so a descriptor
// that can do nothing else is enough where the system has one.
#ifdef O_PATH
constexpr int kDirectoryOpen = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryOpen = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
constexpr int kMostLinks = 40;
constexpr int kMostTempTries = 100;

std::string errorText(int error) {
  return std::strerror(error);
}

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Where a name finally lives: the directory that holds its last entry, and
// that entry as it stood when it was looked at. Every link on the way has
// been checked and followed, so `name` itself is never a link.
struct Location {
  UniqueFd directory;
  std::string name;
  bool exists = false;
  struct stat info {};
};

std::deque<std::string> splitPath(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string::npos ? path.size() : slash;
    if (end > start) {
      parts.emplace_back(path, start, end - start);
    }
    if (slash == std::string::npos) {
      break;
    }
    start = slash + 1;
  }
  return parts;
}

// A link may be followed when its owner is the account running the program
// or root: nobody else can have planted it to turn a run against the
// machine. This is the rule Linux applies itself in sticky directories.
bool mayFollow(const struct stat& link) {
  return link.st_uid == ::geteuid() || link.st_uid == 0;
}

std::string refusedLinkText(const struct stat& link) {
  return "a link owned by another account (user id " +
         std::to_string(link.st_uid) + ") is not followed";
}

// Walks `path` one entry at a time from the current directory (or the
// root), checking every link it meets and opening each directory without
// following links, so that nothing swapped in on the way is followed
// unchecked. False, with `error` set, when a link may not be followed or a
// directory on the way is missing.
bool locate(const std::string& path, Location& where, std::string& error) {
  const auto fail = [&](const std::string& reason) {
    error = path + ": " + reason;
    return false;
  };
  if (path.empty()) {
    return fail(errorText(ENOENT));
  }
  std::deque<std::string> parts = splitPath(path);
  UniqueFd dir(::open(path[0] == '/' ? "/" : ".", kDirectoryOpen));
  if (!dir) {
    return fail(errorText(errno));
  }
  if (parts.empty()) {
    parts.emplace_back(".");
  }
  int links = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    if (part == "." && !last) {
      continue;
    }
    struct stat info {};
    if (::fstatat(dir.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      const int reason = errno;
      if (reason == ENOENT && last) {
        where = Location{std::move(dir), std::move(part), false, {}};
        return true;
      }
      return fail(errorText(reason));
    }
    if (S_ISLNK(info.st_mode)) {
      if (!mayFollow(info)) {
        return fail(refusedLinkText(info));
      }
      if (++links > kMostLinks) {
        return fail(errorText(ELOOP));
      }
      // Links under /proc report a size of 0, so the size is only a hint.
      std::string target(
          std::max<std::size_t>(static_cast<std::size_t>(info.st_size), 255) +
              1,
          '\0');
      ssize_t length = 0;
      for (;;) {
        length =
            ::readlinkat(dir.get(), part.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) < target.size() ||
            target.size() > 65536) {
          break;
        }
        target.resize(target.size() * 2);
      }
      if (length < 0) {
        return fail(errorText(errno));
      }
      if (static_cast<std::size_t>(length) >= target.size()) {
        return fail(errorText(ENAMETOOLONG));
      }
      target.resize(static_cast<std::size_t>(length));
      std::deque<std::string> more = splitPath(target);
      if (more.empty()) {
        more.emplace_back(".");
      }
      parts.insert(parts.begin(), more.begin(), more.end());
      if (target.starts_with('/')) {
        dir.reset(::open("/", kDirectoryOpen));
        if (!dir) {
          return fail(errorText(errno));
        }
      }
      continue;
    }
    if (last) {
      where = Location{std::move(dir), std::move(part), true, info};
      return true;
    }
    if (!S_ISDIR(info.st_mode)) {
      return fail(errorText(ENOTDIR));
    }
    UniqueFd next(
        ::openat(dir.get(), part.c_str(), kDirectoryOpen | O_NOFOLLOW));
    if (!next) {
      return fail(errorText(errno));
    }
    dir = std::move(next);
  }
  return fail(errorText(ENOENT));
}

std::string kindText(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) {
    return errorText(EISDIR);
  }
  if (S_ISFIFO(info.st_mode)) {
    return "a FIFO, not a regular file";
  }
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    return "a device, not a regular file";
  }
  if (S_ISSOCK(info.st_mode)) {
    return "a socket, not a regular file";
  }
  return "not a regular file";
}

// Opens the regular file `where` names without following a link and
// without waiting on anything that is not a regular file; -1 with `error`
// set otherwise.
int openRegular(const Location& where, const std::string& path, int flags,
                std::string& error) {
  if (!where.exists) {
    error = path + ": " + errorText(ENOENT);
    return -1;
  }
  if (!S_ISREG(where.info.st_mode)) {
    error = path + ": " + kindText(where.info);
    return -1;
  }
  const int fd =
      ::openat(where.directory.get(), where.name.c_str(),
               flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + errorText(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // Swapped for something else since it was looked at.
    error = path + ": " + kindText(info);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size && error_.empty()) {
      const ssize_t got = ::read(fd_.get(), buffer + done, size - done);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        error_ = errorText(errno);
      }
      if (got <= 0) {
        break;
      }
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  bool seek(std::uint64_t offset) override {
    if (!error_.empty()) {
      return false;
    }
    const bool fits =
        offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (!fits || ::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
      error_ = errorText(fits ? errno : EINVAL);
      return false;
    }
    return true;
  }
  std::string readError() const override { return error_; }
  std::uint64_t size() const override { return size_; }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
  std::string error_;
};

bool writeAll(int fd, std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      error = errorText(put < 0 ? errno : ENOSPC);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Starts putting what was written to `fd` on the disk, without waiting for
// it. The sync at commit then finds the bytes under way, and the journal
// commit that the first output's sync makes covers every output written
// before it: a run's syncs cost about one commit rather than one each.
void startWriteback(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
#endif
}

// Makes a finished rename survive a power cut; a failure here loses nothing
// that the rename has not already put in place.
void syncDirectory(int directory) {
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// The directories whose renames are still to be made durable. Each is
// synced once, when the run is done with the disk, rather than once per
// output: on a journalling file system every sync is a journal commit, and
// these are most of a small board's run. Until then a power cut can only
// bring back yesterday's file whole, never a torn one.
class DirectorySyncs {
 public:
  DirectorySyncs() = default;
  DirectorySyncs(const DirectorySyncs&) = delete;
  DirectorySyncs& operator=(const DirectorySyncs&) = delete;
  ~DirectorySyncs() { syncAll(); }

  void add(int directory) {
    struct stat info {};
    if (::fstat(directory, &info) != 0) {
      syncDirectory(directory);
      return;
    }
    for (const Pending& pending : pending_) {
      if (pending.device == info.st_dev && pending.inode == info.st_ino) {
        return;
      }
    }
    const int copy = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
      syncDirectory(directory);
      return;
    }
    pending_.push_back({info.st_dev, info.st_ino, copy});
  }

  void syncAll() {
    for (const Pending& pending : pending_) {
      syncDirectory(pending.fd);
      ::close(pending.fd);
    }
    pending_.clear();
  }

 private:
  struct Pending {
    dev_t device;
    ino_t inode;
    int fd;
  };
  std::vector<Pending> pending_;
};

namespace {

unsigned long long randomNumber() {
  unsigned long long value = 0;
  if (::getrandom(&value, sizeof value, 0) != sizeof value) {
    // Without the kernel's generator the name is still new: the exclusive
    // create below refuses any name that already stands.
    value = static_cast<unsigned long long>(
                std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<unsigned long long>(::getpid()) << 40);
  }
  return value;
}

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int fd, Location target, std::string tempName,
                  std::shared_ptr<DirectorySyncs> syncs)
      : fd_(fd),
        target_(std::move(target)),
        tempName_(std::move(tempName)),
        syncs_(std::move(syncs)) {}
  ~PosixOutputFile() override {
    fd_.reset();
    if (!committed_) {
      ::unlinkat(target_.directory.get(), tempName_.c_str(), 0);
    }
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  bool write(std::string_view bytes, std::string& error) override {
    if (committed_ || !fd_) {
      error = "already written";
      return false;
    }
    if (!writeError_.empty()) {
      error = writeError_;
      return false;
    }
    if (!writeAll(fd_.get(), bytes, writeError_)) {
      error = writeError_;
      return false;
    }
    startWriteback(fd_.get());
    return true;
  }

  bool commit(std::string_view bytes, std::string& error) override {
    if (committed_ || !fd_) {
      error = "already written";
      return false;
    }
    // A piece that failed to go out leaves a file that must never replace
    // the target.
    if (!writeError_.empty()) {
      error = writeError_;
      fd_.reset();
      return false;
    }
    bool ok = writeAll(fd_.get(), bytes, error);
    if (ok && ::fsync(fd_.get()) != 0) {
      error = errorText(errno);
      ok = false;
    }
    const int closeResult = ::close(fd_.release());
    if (ok && closeResult != 0) {
      error = errorText(errno);
      ok = false;
    }
    // Both names are in the one directory the target was found in, so the
    // rename never crosses a file system and never follows a link.
    const int dir = target_.directory.get();
    if (ok &&
        ::renameat(dir, tempName_.c_str(), dir, target_.name.c_str()) != 0) {
      error = errorText(errno);
      ok = false;
    }
    if (!ok) {
      return false;
    }
    committed_ = true;
    syncs_->add(dir);
    return true;
  }

 private:
  UniqueFd fd_;
  Location target_;
  std::string tempName_;
  std::shared_ptr<DirectorySyncs> syncs_;
  std::string writeError_;
  bool committed_ = false;
};

// Creates a new temporary file in `dir`: never through a link, never an
// existing file, FIFO or device.
int createTemporary(int dir, std::string_view program,
                    std::string_view fixedName, std::string& name,
                    std::string& error) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  if (!fixedName.empty()) {
    // Whatever stands under the fixed name while the run holds its lock is
    // stale or planted; only the entry goes, never what it points to.
    name = fixedName;
    ::unlinkat(dir, name.c_str(), 0);
    const int fd = ::openat(dir, name.c_str(), flags, 0666);
    if (fd < 0) {
      error = name + ": " + errorText(errno);
    }
    return fd;
  }
  for (int tries = 0; tries < kMostTempTries; ++tries) {
    name = temporaryName(program, randomNumber());
    const int fd = ::openat(dir, name.c_str(), flags, 0666);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) {
        error = name + ": " + errorText(errno);
      }
      return fd;
    }
  }
  error = name + ": " + errorText(EEXIST);
  return -1;
}

// flock() belongs to the open directory, so closing it is the release, also
// when the process dies: a killed run never leaves the board locked.
class FlockRunLock : public RunLock {
 public:
  explicit FlockRunLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;
};

Date localDate(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  return Date{static_cast<unsigned>(local.tm_year + 1900),
              static_cast<unsigned>(local.tm_mon + 1),
              static_cast<unsigned>(local.tm_mday)};
}

std::vector<DirEntry> listOpenDirectory(int dirFd) {
  std::vector<DirEntry> entries;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return entries;
  }
  while (const dirent* entry = ::readdir(dir)) {
    DirEntry item{entry->d_name, EntryKind::other};
#ifdef _DIRENT_HAVE_D_TYPE
    // The entry's type comes with its name on most file systems: only links
    // (and names of a type not told) need a look of their own, which in a
    // directory such as /usr/bin would be thousands.
    if (entry->d_type == DT_REG || entry->d_type == DT_DIR) {
      item.kind = entry->d_type == DT_REG ? EntryKind::regularFile
                                          : EntryKind::directory;
      entries.push_back(std::move(item));
      continue;
    }
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
      entries.push_back(std::move(item));
      continue;
    }
#endif
    struct stat info {};
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!S_ISLNK(info.st_mode) || mayFollow(info)) &&
        ::fstatat(dirFd, entry->d_name, &info, 0) == 0) {
      if (S_ISREG(info.st_mode)) {
        item.kind = EntryKind::regularFile;
      } else if (S_ISDIR(info.st_mode)) {
        item.kind = EntryKind::directory;
      }
    }
    entries.push_back(std::move(item));
  }
  ::closedir(dir);
  return entries;
}

}  // namespace

RealFileSystem::RealFileSystem(std::string program)
    : program_(std::move(program)),
      syncs_(std::make_shared<DirectorySyncs>()) {}

RealFileSystem::~RealFileSystem() = default;

std::unique_ptr<InputFile> RealFileSystem::openInput(const std::string& path,
                                                     std::string& error) {
  Location where;
  if (!locate(path, where, error)) {
    return nullptr;
  }
  const int fd = openRegular(where, path, O_RDONLY, error);
  if (fd < 0) {
    return nullptr;
  }
  struct stat info {};
  ::fstat(fd, &info);
  return std::make_unique<PosixInputFile>(
      fd, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
}

std::unique_ptr<OutputFile> RealFileSystem::createOutput(
    const std::string& path, std::string& error,
    std::string_view fixedTempName) {
  Location where;
  if (!locate(path, where, error)) {
    return nullptr;
  }
  if (where.exists && !S_ISREG(where.info.st_mode)) {
    error = path + ": " + kindText(where.info);
    return nullptr;
  }
  std::string tempName;
  const int fd = createTemporary(where.directory.get(), program_, fixedTempName,
                                 tempName, error);
  if (fd < 0) {
    return nullptr;
  }
  if (where.exists) {
    // The new file takes the old one's owner and permissions, as rewriting
    // it in place would have kept them: a run as root must not take the
    // board account's files away from it. Set-id bits are never copied.
    // Only root may give a file away; anyone else keeps it as made, which
    // is what a run of the file's own account gives anyway.
    const bool givenBack =
        ::fchown(fd, where.info.st_uid, where.info.st_gid) == 0;
    (void)givenBack;
    ::fchmod(fd, where.info.st_mode & 0777);
  }
  return std::make_unique<PosixOutputFile>(fd, std::move(where),
                                           std::move(tempName), syncs_);
}

bool RealFileSystem::appendToFile(const std::string& path,
                                  std::string_view bytes, std::string& error) {
  Location where;
  if (!locate(path, where, error)) {
    return false;
  }
  UniqueFd fd;
  if (!where.exists) {
    fd.reset(::openat(where.directory.get(), where.name.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666));
    if (!fd) {
      error = path + ": " + errorText(errno);
      return false;
    }
    // A new history is a new name in its directory.
    syncs_->add(where.directory.get());
  } else {
    fd.reset(openRegular(where, path, O_RDWR, error));
    if (!fd) {
      return false;
    }
  }
  // The reader stops at the first end-of-file byte, so the line goes there,
  // however much padding or old text lies behind it.
  TextEndFinder text;
  char block[65536];
  for (;;) {
    const ssize_t got = ::pread(fd.get(), block, sizeof block,
                                static_cast<off_t>(text.textBytes()));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      error = path + ": " + errorText(errno);
      return false;
    }
    if (text.add({block, static_cast<std::size_t>(got)})) {
      break;
    }
  }
  const auto end = static_cast<off_t>(text.textBytes());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    error = path + ": " + errorText(errno);
    return false;
  }
  const TextAppend plan = planTextAppend(text.tail(), bytes);
  bool ok = true;
  if (info.st_size > end && ::ftruncate(fd.get(), end) != 0) {
    error = path + ": " + errorText(errno);
    ok = false;
  }
  if (ok && ::lseek(fd.get(), end, SEEK_SET) < 0) {
    error = path + ": " + errorText(errno);
    ok = false;
  }
  std::string writeError;
  const bool wrote = ok && writeAll(fd.get(), plan.bytes, writeError);
  if (ok && !wrote) {
    error = path + ": " + writeError;
  }
  if (wrote && ::fsync(fd.get()) != 0) {
    error = path + ": " + errorText(errno);
    ok = false;
  }
  if (ok && !wrote) {
    // A full disk can take part of the line: cut it off again, or the torn
    // line would run into the next one appended and spoil both.
    if (::ftruncate(fd.get(), end) == 0) {
      ::fsync(fd.get());
    }
    ok = false;
  }
  if (::close(fd.release()) != 0 && ok) {
    error = path + ": " + errorText(errno);
    ok = false;
  }
  return ok;
}

bool RealFileSystem::exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::optional<Date> RealFileSystem::modifiedDate(const std::string& path) {
  Location where;
  std::string error;
  if (!locate(path, where, error) || !where.exists) {
    return std::nullopt;
  }
  return localDate(where.info.st_mtime);
}

std::vector<DirEntry> RealFileSystem::listCurrentDirectory() {
  return listDirectory(".");
}

std::vector<DirEntry> RealFileSystem::listDirectory(
    const std::string& directory) {
  Location where;
  std::string error;
  if (!locate(directory.empty() ? std::string(".") : directory, where, error) ||
      !where.exists || !S_ISDIR(where.info.st_mode)) {
    return {};
  }
  const int fd = ::openat(where.directory.get(), where.name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  return listOpenDirectory(fd);
}

LockStatus RealFileSystem::lockRun(const std::string& directory,
                                   std::chrono::milliseconds wait,
                                   std::unique_ptr<RunLock>& lock,
                                   std::string& error) {
  // The directory itself carries the lock: any account that can work in it
  // can open it for reading, and there is no file to plant a link or a
  // FIFO under, to leave behind, or to find locked by another account.
  UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) {
    error = errorText(errno);
    return LockStatus::unavailable;
  }
  constexpr std::chrono::milliseconds kPoll{20};
  const auto giveUp = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      lock = std::make_unique<FlockRunLock>(std::move(fd));
      return LockStatus::held;
    }
    const int reason = errno;
    if (reason == EINTR) {
      continue;
    }
    if (reason != EWOULDBLOCK) {
      error = errorText(reason);
      return LockStatus::unavailable;
    }
    if (std::chrono::steady_clock::now() >= giveUp) {
      return LockStatus::busy;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

void RealFileSystem::removeLeftoverTemporaries() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info {};
    if (isLeftoverTemporaryName(entry->d_name) &&
        ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      leftovers.emplace_back(entry->d_name);
    }
  }
  for (const std::string& name : leftovers) {
    ::unlinkat(fd, name.c_str(), 0);
  }
  ::closedir(dir);
}

std::string executableDirectory() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !self.has_parent_path()) {
    return {};
  }
  std::string dir = self.parent_path().string();
  if (dir.empty() || dir.back() != '/') {
    dir += '/';
  }
  return dir;
}

void setBinaryStandardOutput() {}

}  // namespace murel
