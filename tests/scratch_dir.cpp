#include "scratch_dir.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace murel::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : ScratchDir(fs::temp_directory_path()) {}

ScratchDir::ScratchDir(const fs::path& parent) {
  std::string pattern = (parent / "murel-test-XXXXXX").string();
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
  std::ifstream file(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool ScratchDir::exists(const std::string& name) const {
  return fs::exists(fs::symlink_status(path_ / name));
}

ProgramResult runProgram(const ScratchDir& dir, const Date& today,
                         const std::vector<std::string>& args) {
  // The captured streams live beside the board, not in it, so that they
  // never show up in the program's directory listing.
  const fs::path outPath = dir.path().string() + ".stdout";
  const fs::path errPath = dir.path().string() + ".stderr";
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u 12:00:00", today.year,
                today.month, today.day);
  std::vector<std::string> argv = {"faketime", stamp, MUREL2_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());

  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.path().c_str()) != 0) {
      ::_exit(126);
    }
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setenv("NO_FAKE_STAT", "1", 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    std::vector<char*> raw;
    for (auto& arg : argv) {
      raw.push_back(arg.data());
    }
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ProgramResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto slurp = [](const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  };
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return result;
}

}  // namespace murel::testing
