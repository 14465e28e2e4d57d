#pragma once

#include "platform/file_system.h"

namespace murel {

// The disk as the operating system shows it (POSIX).
class RealFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> openInput(const std::string& path) override;
  std::unique_ptr<OutputFile> createOutput(
      const std::string& path, const std::string& tempPath = {}) override;
  bool appendToFile(const std::string& path, std::string_view bytes,
                    std::string& error) override;
  std::optional<Date> modifiedDate(const std::string& path) override;
  std::vector<DirEntry> listCurrentDirectory() override;
  LockStatus lockRun(const std::string& path, std::chrono::milliseconds wait,
                     std::unique_ptr<RunLock>& lock) override;
};

// The directory that holds the running program, with a trailing "/"; empty
// when the system cannot tell.
std::string executableDirectory();

}  // namespace murel
