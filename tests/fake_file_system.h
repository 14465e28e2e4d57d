#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/file_system.h"
#include "platform/memory_input.h"
#include "platform/text_mode.h"

namespace murel::testing {

// An in-memory current directory. Outputs land in `files` when committed;
// names in `failCreate` cannot be created and names in `failCommit` fail
// when written.
class FakeFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> directories;
  std::map<std::string, Date> modified;
  std::set<std::string> failCreate;
  std::set<std::string> failCommit;
  std::set<std::string> unreadable;

  std::unique_ptr<InputFile> openInput(const std::string& path) override {
    const auto it = files.find(path);
    if (it == files.end() || unreadable.count(path) != 0) {
      return nullptr;
    }
    return std::make_unique<MemoryInput>(it->second);
  }

  std::unique_ptr<OutputFile> createOutput(
      const std::string& path, const std::string& tempPath = {}) override {
    if (failCreate.count(path) != 0 || directories.count(path) != 0 ||
        (!tempPath.empty() && failCreate.count(tempPath) != 0)) {
      return nullptr;
    }
    return std::make_unique<Output>(*this, path);
  }

  bool appendToFile(const std::string& path, std::string_view bytes,
                    std::string& error) override {
    if (failCreate.count(path) != 0 || directories.count(path) != 0) {
      error = "Permission denied";
      return false;
    }
    std::string& file = files[path];
    const TextAppend plan = planTextAppend(file, bytes);
    file.resize(file.size() - plan.cutBytes);
    file += plan.bytes;
    return true;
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
    std::vector<DirEntry> entries;
    for (const auto& [name, bytes] : files) {
      entries.push_back({name, EntryKind::regularFile});
    }
    for (const auto& name : directories) {
      entries.push_back({name, EntryKind::directory});
    }
    return entries;
  }

 private:
  class Output : public OutputFile {
   public:
    Output(FakeFileSystem& fs, std::string path)
        : fs_(fs), path_(std::move(path)) {}
    bool commit(std::string_view bytes, std::string& error) override {
      if (fs_.failCommit.count(path_) != 0) {
        error = "No space left on device";
        return false;
      }
      fs_.files[path_] = std::string(bytes);
      return true;
    }

   private:
    FakeFileSystem& fs_;
    std::string path_;
  };
};

}  // namespace murel::testing
