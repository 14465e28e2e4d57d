/*
 * Creates a uniquely named directory with mkdtemp under a parent, by default the system temporary
 * directory, and lets tests write, read and test names inside it byte for byte. The destructor
 * adds owner permissions to every entry before remove_all, so files a test locked down can still
 * go; errors from those filesystem calls land in an error_code and are ignored.
 */
#include "scratch_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing.h"

namespace murel::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : ScratchDir(fs::temp_directory_path()) {}

ScratchDir::ScratchDir(const fs::path& parent) {
  std::string pattern = (parent / "murel-test-XXXXXX").string();
  // mkdtemp fills in the six X's in place, which is why pattern is a mutable string whose buffer
  // then becomes the path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a scratch directory");
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // A test may have taken permissions away; give them back first.
  for (const auto& entry : fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ec)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add,
                    ec);
  }
  fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name,
                       const std::string& bytes) const {
  std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(const std::string& name) const {
  return readBytes(path_ / name);
}

bool ScratchDir::exists(const std::string& name) const {
  // symlink_status does not follow a link, so a dangling link still counts as existing.
  return fs::exists(fs::symlink_status(path_ / name));
}

}  // namespace murel::testing
