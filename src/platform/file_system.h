#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date.h"

namespace murel {

enum class EntryKind { regularFile, directory, other };

// One entry of a directory listing; a symlink reports what it points at.
struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::other;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes; fewer only at the end of the file or on a read
  // error, which the caller cannot tell apart and need not.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// A file being replaced. Its temporary file exists from creation on, so a
// name that cannot be written fails where the run creates it; the target
// keeps its old content until commit() succeeds.
class OutputFile {
 public:
  // An output that was never committed removes its temporary file.
  virtual ~OutputFile() = default;
  // Writes `bytes` as the whole new content, syncs it and renames it over
  // the target in one step. False, with `error` set to a short reason, when
  // any of that failed; the target then still holds its old content.
  virtual bool commit(std::string_view bytes, std::string& error) = 0;
};

// Held for as long as a run works in a board directory; destroying it lets
// the next run in.
class RunLock {
 public:
  virtual ~RunLock() = default;
};

enum class LockStatus {
  held,        // the lock is ours
  busy,        // another process still held it when the wait ran out
  unavailable  // the lock file cannot be opened or locked at all
};

// The only door to the disk. Paths are relative to the current directory
// unless absolute.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // nullptr when `path` cannot be opened for reading as a regular file.
  virtual std::unique_ptr<InputFile> openInput(const std::string& path) = 0;
  // Starts replacing `path` (its final target when it is a symlink) through
  // a temporary file beside it, named `tempPath` when that is given.
  // nullptr when the temporary file cannot be created or `path` is held by
  // something that cannot be replaced, such as a directory.
  virtual std::unique_ptr<OutputFile> createOutput(
      const std::string& path, const std::string& tempPath = {}) = 0;
  // Appends the text-mode line `bytes` to the text file `path`, creating it
  // when missing, and syncs it. End-of-file bytes (0x1A) at the end of the
  // file are cut off first and a last line without its line end gets one,
  // so that the new line can be read back (see planTextAppend). False when
  // the file cannot be opened or written; the file then holds no part of
  // the new line.
  virtual bool appendToFile(const std::string& path, std::string_view bytes,
                            std::string& error) = 0;
  // The local date of the last change of `path`; nullopt when it is missing.
  virtual std::optional<Date> modifiedDate(const std::string& path) = 0;
  virtual std::vector<DirEntry> listCurrentDirectory() = 0;
  // Takes the exclusive lock on `path`, creating the file when missing and
  // never removing it (a removed lock file lets two runs lock two different
  // files), and retries for up to `wait` while another process holds it.
  // `lock` is set only when the result is `held`. A file system held in
  // memory has no other process to keep out.
  virtual LockStatus lockRun(const std::string& path,
                             std::chrono::milliseconds wait,
                             std::unique_ptr<RunLock>& lock) {
    (void)path;
    (void)wait;
    lock = std::make_unique<RunLock>();
    return LockStatus::held;
  }
};

// Which name to use for one of the program's fixed file names on a file
// system that may tell case apart: an entry spelled exactly so wins, then
// an entry that matches ignoring ASCII case, else the fixed spelling itself.
std::string resolveFixedName(const std::vector<DirEntry>& listing,
                             std::string_view fixedName);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace murel
