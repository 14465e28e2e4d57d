#pragma once

#include <filesystem>
#include <string>

namespace murel::testing {

// A fresh temporary directory, removed with everything in it at the end of
// the test.
class ScratchDir {
 public:
  ScratchDir();
  // The same, under `parent` instead of the system's temporary directory.
  explicit ScratchDir(const std::filesystem::path& parent);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace murel::testing
