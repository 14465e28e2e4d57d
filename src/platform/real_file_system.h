#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace murel {

class DirectorySyncs;

// The disk as the operating system shows it: POSIX in
// real_file_system.cpp, Win32 in win32_file_system.cpp.
class RealFileSystem : public FileSystem {
 public:
  // `program` names the temporary files, so that each program's cleanup
  // knows its own.
  explicit RealFileSystem(std::string program = "murel2");
  // Makes the renames of every committed output durable, once per
  // directory.
  ~RealFileSystem() override;
  RealFileSystem(const RealFileSystem&) = delete;
  RealFileSystem& operator=(const RealFileSystem&) = delete;

  std::unique_ptr<InputFile> openInput(const std::string& path,
                                       std::string& error) override;
  std::unique_ptr<OutputFile> createOutput(
      const std::string& path, std::string& error,
      std::string_view fixedTempName = {}) override;
  bool appendToFile(const std::string& path, std::string_view bytes,
                    std::string& error) override;
  bool exists(const std::string& path) override;
  std::optional<Date> modifiedDate(const std::string& path) override;
  std::vector<DirEntry> listCurrentDirectory() override;
  std::vector<DirEntry> listDirectory(const std::string& directory) override;
  LockStatus lockRun(const std::string& directory,
                     std::chrono::milliseconds wait,
                     std::unique_ptr<RunLock>& lock,
                     std::string& error) override;
  void removeLeftoverTemporaries() override;

 private:
  std::string program_;
  std::shared_ptr<DirectorySyncs> syncs_;
};

// The directory that holds the running program, with a trailing "/" (a
// backslash on Windows); empty when the system cannot tell.
std::string executableDirectory();

// Makes standard output pass bytes through unchanged. Windows turns "\n"
// into CR LF on a text-mode stream, which would spoil converted files
// written there; POSIX streams are bytes already.
void setBinaryStandardOutput();

}  // namespace murel
