/*
 * Stands in for the disk so a run can be driven entirely in memory: a test fills the public maps
 * and sets, hands the object to the code under test, then reads back `files`. Inputs are served
 * from `files`, while each output buffers its writes privately and only reaches `files` when its
 * commit succeeds, so a refused create or a failed commit leaves the earlier bytes in place. The
 * fail sets and `commitsLeft` are consulted on every call, and `commitsLeft` is one budget shared
 * by all outputs of the object.
 */
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/file_system.h"
#include "platform/memory_input.h"
#include "platform/text_mode.h"

namespace murel::testing {

// An in-memory current directory. Outputs land in `files` when committed;
// names in `failCreate` cannot be created, names in `failCommit` fail when
// written, names in `unreadable` cannot be opened and names in `failRead`
// open but fail halfway through reading.
class FakeFileSystem : public FileSystem {
 public:
  // Keyed by the exact path string the code asks for, with no case folding, so "murel.nfo" and
  // "Murel.NFO" are two different files.
  std::map<std::string, std::string> files;
  // Names here exist and list as directories, and both createOutput and appendToFile refuse them.
  std::set<std::string> directories;
  // A file missing here but present in `files` reports a fixed default date from modifiedDate.
  std::map<std::string, Date> modified;
  std::set<std::string> failCreate;
  std::set<std::string> failCommit;
  std::set<std::string> unreadable;
  std::set<std::string> failRead;
  // How many more outputs can be committed before every commit fails, as
  // if the run had been killed there; negative: no end.
  int commitsLeft = -1;

  // Checks run in order: missing, then unreadable, then failRead, so a name in `unreadable` that
  // is absent from `files` still reports "No such file or directory".
  std::unique_ptr<InputFile> openInput(const std::string& path,
                                       std::string& error) override {
    const auto it = files.find(path);
    if (it == files.end()) {
      error = path + ": No such file or directory";
      return nullptr;
    }
    if (unreadable.count(path) != 0) {
      error = path + ": Permission denied";
      return nullptr;
    }
    if (failRead.count(path) != 0) {
      return std::make_unique<FailingInput>(it->second);
    }
    return std::make_unique<MemoryInput>(it->second);
  }

  std::unique_ptr<OutputFile> createOutput(
      const std::string& path, std::string& error,
      std::string_view fixedTempName = {}) override {
    // The error always names the target path, even when only the fixed temporary name is in
    // `failCreate`.
    if (failCreate.count(path) != 0 || directories.count(path) != 0 ||
        (!fixedTempName.empty() &&
         failCreate.count(std::string(fixedTempName)) != 0)) {
      error = path + ": Permission denied";
      return nullptr;
    }
    // Nothing reaches `files` yet; only a successful commit puts the bytes there.
    return std::make_unique<Output>(*this, path);
  }

  // Refuses like createOutput, but ignores `failCommit` and `commitsLeft`, so an append succeeds
  // even after the commit budget has run out.
  bool appendToFile(const std::string& path, std::string_view bytes,
                    std::string& error) override {
    if (failCreate.count(path) != 0 || directories.count(path) != 0) {
      error = path + ": Permission denied";
      return false;
    }
    // operator[] creates an empty entry when the file is missing, so appending to an absent
    // history starts it.
    std::string& file = files[path];
    // Cuts the file at its first '\x1a' byte; with none, find returns npos and substr keeps the
    // whole file.
    file = file.substr(0, file.find('\x1a'));
    const TextAppend plan = planTextAppend(file, bytes);
    file += plan.bytes;
    return true;
  }

  bool exists(const std::string& path) override {
    return files.count(path) != 0 || directories.count(path) != 0;
  }

  std::optional<Date> modifiedDate(const std::string& path) override {
    const auto it = modified.find(path);
    if (it != modified.end()) {
      return it->second;
    }
    return files.count(path) != 0 ? std::optional<Date>(Date{2000, 1, 1})
                                  : std::nullopt;
  }

  std::vector<DirEntry> listCurrentDirectory() override {
    return listDirectory(".");
  }

  // Names with a "/" live in the directory before it.
  std::vector<DirEntry> listDirectory(const std::string& directory) override {
    // For "boards" the prefix is "boards/": "boards/x" lists as "x", and "boards/sub/y" is skipped
    // because another '/' follows. For "." the prefix is empty, so only names without any '/' are
    // listed.
    std::string prefix = directory == "." ? std::string() : directory;
    if (!prefix.empty() && prefix.back() != '/') {
      prefix += '/';
    }
    std::vector<DirEntry> entries;
    const auto add = [&](const std::string& name, EntryKind kind) {
      if (name.starts_with(prefix) &&
          name.find('/', prefix.size()) == std::string::npos) {
        entries.push_back({name.substr(prefix.size()), kind});
      }
    };
    for (const auto& [name, bytes] : files) {
      add(name, EntryKind::regularFile);
    }
    for (const auto& name : directories) {
      add(name, EntryKind::directory);
    }
    return entries;
  }

 private:
  // Gives the first half of its bytes, then fails as a damaged disk does.
  class FailingInput : public MemoryInput {
   public:
    // For 1001 bytes it holds the first 500 but size() still reports 1001, so a reader expecting
    // the full size runs short.
    explicit FailingInput(const std::string& bytes)
        : MemoryInput(bytes.substr(0, bytes.size() / 2)), size_(bytes.size()) {}
    std::uint64_t size() const override { return size_; }
    std::size_t read(char* buffer, std::size_t size) override {
      const std::size_t got = MemoryInput::read(buffer, size);
      // Any read returning fewer bytes than asked marks the failure; until then readError reports
      // nothing.
      if (got < size) {
        failed_ = true;
      }
      return got;
    }
    std::string readError() const override {
      return failed_ ? "Input/output error" : "";
    }

   private:
    std::uint64_t size_;
    bool failed_ = false;
  };

  class Output : public OutputFile {
   public:
    Output(FakeFileSystem& fs, std::string path)
        : fs_(fs), path_(std::move(path)) {}
    bool write(std::string_view bytes, std::string& error) override {
      (void)error;
      written_ += bytes;
      return true;
    }
    // The whole file is replaced in one assignment, so `files` holds either the old bytes or
    // everything written plus `bytes`, never a part. With `commitsLeft` at 2, two commits succeed
    // and every later one fails; at -1 it is never decremented.
    bool commit(std::string_view bytes, std::string& error) override {
      if (fs_.failCommit.count(path_) != 0 || fs_.commitsLeft == 0) {
        error = "No space left on device";
        return false;
      }
      if (fs_.commitsLeft > 0) {
        --fs_.commitsLeft;
      }
      fs_.files[path_] = written_ + std::string(bytes);
      return true;
    }

   private:
    // An Output must not outlive the FakeFileSystem that created it.
    FakeFileSystem& fs_;
    std::string path_;
    std::string written_;
  };
};

}  // namespace murel::testing
