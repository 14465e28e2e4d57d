#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date.h"

namespace murel {

enum class EntryKind { regularFile, directory, other };

// One entry of a directory listing. A symlink the program may follow
// reports what it points at; one it may not follow (see FileSystem) is
// listed as `other`, like a dangling link.
struct DirEntry {
  std::string name;
  EntryKind kind = EntryKind::other;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes; fewer only at the end of the file or after a
  // read error, which readError() then tells.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  // The system's reason for the first failed read; empty while every read
  // succeeded, so that a damaged disk is never taken for the end of a file.
  virtual std::string readError() const { return {}; }
  // Makes the next read() start `offset` bytes into the file; one past its
  // end reads nothing. False when the system refused, which readError()
  // then tells.
  virtual bool seek(std::uint64_t offset) = 0;
  // The file's size in bytes when it was opened: what a reader can expect
  // before it has read anything.
  virtual std::uint64_t size() const = 0;
};

// A file being replaced. Its temporary file exists from creation on, so a
// name that cannot be written fails where the run creates it; the target
// keeps its old content until commit() succeeds.
class OutputFile {
 public:
  // An output that was never committed removes its temporary file.
  virtual ~OutputFile() = default;
  // Adds `bytes` to the new content, for an output too large to build in
  // memory at once; commit() then puts its own bytes after them. False,
  // with `error` set to a short reason, when the write failed: commit()
  // then fails too, and the target keeps its old content.
  virtual bool write(std::string_view bytes, std::string& error) = 0;
  // Writes `bytes` as the whole new content (the rest of it, after what
  // write() took), syncs it and renames it over the target in one step. False,
  // with `error` set to a short reason, when any of that failed; the target
  // then still holds its old content.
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
  unavailable  // the directory cannot be locked at all
};

// The only door to the disk. Paths are relative to the current directory
// unless absolute.
//
// The program often runs as root in a directory that the board's own
// account can write, so a symbolic link on any path is followed only when
// it belongs to the account running the program or to root. Any other
// link makes the name one that cannot be opened or created, and the error
// text says so. Every `error` is a short line that names the file.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // nullptr, with `error` set, when `path` cannot be opened for reading as
  // a regular file. A FIFO, device or socket is refused without waiting.
  virtual std::unique_ptr<InputFile> openInput(const std::string& path,
                                               std::string& error) = 0;
  // Starts replacing `path` (its final target when it is a link that may be
  // followed) through a new temporary file in the target's own directory.
  // The temporary file has an unpredictable name, or `fixedTempName` when
  // that is given: whatever stands at that name then is removed first. The
  // replaced file keeps its owner, group and permission bits (without
  // set-uid, set-gid and sticky). nullptr, with `error` set, when the
  // temporary file cannot be created or `path` is held by something that
  // cannot be replaced, such as a directory.
  virtual std::unique_ptr<OutputFile> createOutput(
      const std::string& path, std::string& error,
      std::string_view fixedTempName = {}) = 0;
  // Appends the text-mode line `bytes` to the text file `path`, creating it
  // when missing, and syncs it. The file is cut at its first end-of-file
  // byte (0x1A) and a last line without its line end gets one, so that the
  // new line can be read back (see planTextAppend). False when the file
  // cannot be opened or written; the file then holds no part of the new
  // line.
  virtual bool appendToFile(const std::string& path, std::string_view bytes,
                            std::string& error) = 0;
  // Whether anything at all stands at `path`, a link of any owner included.
  virtual bool exists(const std::string& path) = 0;
  // The local date of the last change of `path`; nullopt when it is missing.
  virtual std::optional<Date> modifiedDate(const std::string& path) = 0;
  virtual std::vector<DirEntry> listCurrentDirectory() = 0;
  // The entries of another directory, for finding a fixed name in it.
  virtual std::vector<DirEntry> listDirectory(const std::string& directory) {
    (void)directory;
    return {};
  }
  // Takes the exclusive run lock on `directory` itself, retrying for up to
  // `wait` while another process holds it. No file is involved, so nothing
  // is left behind and runs of different accounts exclude each other.
  // `lock` is set only when the result is `held`; `error` says why when it
  // is `unavailable`. A file system held in memory has no other process to
  // keep out.
  virtual LockStatus lockRun(const std::string& directory,
                             std::chrono::milliseconds wait,
                             std::unique_ptr<RunLock>& lock,
                             std::string& error) {
    (void)directory;
    (void)wait;
    (void)error;
    lock = std::make_unique<RunLock>();
    return LockStatus::held;
  }
  // Removes the temporary files that killed runs left in the current
  // directory: regular files whose names have exactly the program's own
  // temporary form, never anything a link points to. Only safe while the
  // run lock is held.
  virtual void removeLeftoverTemporaries() {}
};

}  // namespace murel
