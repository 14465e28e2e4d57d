#include "platform/real_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/text_mode.h"

namespace murel {

namespace {

std::string errorText(int error) {
  return std::strerror(error);
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = ::read(fd_, buffer + done, size - done);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

 private:
  int fd_;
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

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".")
                                    : path.substr(0, slash == 0 ? 1 : slash);
}

// Makes a finished rename survive a power cut; a failure here loses nothing
// that the rename has not already put in place.
void syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The file a name finally stands for: symlinks are followed, also to a
// target that does not exist yet, so that replacing it keeps the link.
std::string finalTarget(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) {
      break;
    }
    const fs::path link = fs::read_symlink(current, ec);
    if (ec) {
      break;
    }
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  return current.string();
}

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string tempPath, std::string target)
      : fd_(fd), tempPath_(std::move(tempPath)), target_(std::move(target)) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!committed_) {
      ::unlink(tempPath_.c_str());
    }
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  bool commit(std::string_view bytes, std::string& error) override {
    if (committed_ || fd_ < 0) {
      error = "already written";
      return false;
    }
    bool ok = writeAll(fd_, bytes, error);
    if (ok && ::fsync(fd_) != 0) {
      error = errorText(errno);
      ok = false;
    }
    const int closeResult = ::close(fd_);
    fd_ = -1;
    if (ok && closeResult != 0) {
      error = errorText(errno);
      ok = false;
    }
    if (ok && ::rename(tempPath_.c_str(), target_.c_str()) != 0) {
      error = errorText(errno);
      ok = false;
    }
    if (!ok) {
      return false;
    }
    committed_ = true;
    syncDirectory(directoryOf(target_));
    return true;
  }

 private:
  int fd_;
  std::string tempPath_;
  std::string target_;
  bool committed_ = false;
};

std::string uniqueTempName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const auto slash = target.rfind('/');
  const std::string dir =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(::getpid()) + "." +
         std::to_string(counter++) + ".tmp";
}

// flock() belongs to the open file, so closing it is the release, also when
// the process dies: a killed run never leaves the board locked.
class FlockRunLock : public RunLock {
 public:
  explicit FlockRunLock(int fd) : fd_(fd) {}
  ~FlockRunLock() override { ::close(fd_); }
  FlockRunLock(const FlockRunLock&) = delete;
  FlockRunLock& operator=(const FlockRunLock&) = delete;

 private:
  int fd_;
};

int openLockFile(const std::string& path) {
  // O_NONBLOCK keeps a FIFO planted under the name from hanging the open. A
  // lock file made by another user may be read-only to us; flock() does not
  // mind.
  const int flags = O_CLOEXEC | O_NONBLOCK;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
  return fd >= 0 ? fd : ::open(path.c_str(), O_RDONLY | flags);
}

}  // namespace

std::unique_ptr<InputFile> RealFileSystem::openInput(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // O_NONBLOCK only kept a FIFO from hanging the open; plain reads follow.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<OutputFile> RealFileSystem::createOutput(
    const std::string& path, const std::string& tempPath) {
  const std::string target = finalTarget(path);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    return nullptr;
  }
  const std::string temp = tempPath.empty() ? uniqueTempName(target) : tempPath;
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (tempPath.empty() ? O_EXCL : O_TRUNC);
  const int fd = ::open(temp.c_str(), flags, 0666);
  if (fd < 0) {
    return nullptr;
  }
  if (exists) {
    // The new file takes the old one's permissions, as rewriting it in
    // place would have kept them.
    ::fchmod(fd, info.st_mode & 07777);
  }
  return std::make_unique<PosixOutputFile>(fd, temp, target);
}

bool RealFileSystem::appendToFile(const std::string& path,
                                  std::string_view bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errorText(errno);
    return false;
  }
  struct stat info {};
  char tail[64];
  ssize_t tailSize = 0;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    const off_t start = std::max<off_t>(0, info.st_size - off_t{sizeof tail});
    tailSize = ::pread(fd, tail, sizeof tail, start);
  }
  const TextAppend plan = planTextAppend(
      std::string_view(
          tail, static_cast<std::size_t>(std::max<ssize_t>(tailSize, 0))),
      bytes);
  bool ok = true;
  if (plan.cutBytes > 0 &&
      ::ftruncate(fd, info.st_size - static_cast<off_t>(plan.cutBytes)) != 0) {
    error = errorText(errno);
    ok = false;
  }
  if (ok && ::lseek(fd, 0, SEEK_END) < 0) {
    error = errorText(errno);
    ok = false;
  }
  const bool wrote = ok && writeAll(fd, plan.bytes, error);
  if (wrote && ::fsync(fd) != 0) {
    error = errorText(errno);
    ok = false;
  }
  if (ok && !wrote) {
    // A full disk can take part of the line: cut it off again, or the torn
    // line would run into the next one appended and spoil both.
    if (::ftruncate(fd, info.st_size - static_cast<off_t>(plan.cutBytes)) ==
        0) {
      ::fsync(fd);
    }
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = errorText(errno);
    ok = false;
  }
  return ok;
}

std::optional<Date> RealFileSystem::modifiedDate(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  std::tm local{};
  const std::time_t when = info.st_mtime;
  if (::localtime_r(&when, &local) == nullptr) {
    return std::nullopt;
  }
  return Date{static_cast<unsigned>(local.tm_year + 1900),
              static_cast<unsigned>(local.tm_mon + 1),
              static_cast<unsigned>(local.tm_mday)};
}

std::vector<DirEntry> RealFileSystem::listCurrentDirectory() {
  std::vector<DirEntry> entries;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) {
    return entries;
  }
  while (const dirent* entry = ::readdir(dir)) {
    DirEntry item{entry->d_name, EntryKind::other};
    struct stat info {};
    if (::stat(entry->d_name, &info) == 0) {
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

LockStatus RealFileSystem::lockRun(const std::string& path,
                                   std::chrono::milliseconds wait,
                                   std::unique_ptr<RunLock>& lock) {
  const int fd = openLockFile(path);
  if (fd < 0) {
    return LockStatus::unavailable;
  }
  constexpr std::chrono::milliseconds kPoll{20};
  const auto giveUp = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lock = std::make_unique<FlockRunLock>(fd);
      return LockStatus::held;
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp) {
      ::close(fd);
      return error == EWOULDBLOCK ? LockStatus::busy : LockStatus::unavailable;
    }
    std::this_thread::sleep_for(kPoll);
  }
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

Date currentLocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return Date{static_cast<unsigned>(local.tm_year + 1900),
              static_cast<unsigned>(local.tm_mon + 1),
              static_cast<unsigned>(local.tm_mday)};
}

}  // namespace murel
