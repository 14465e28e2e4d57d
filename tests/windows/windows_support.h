#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Helpers of the Windows tests: scratch directories and the built programs
// run as child processes, the way a board's nightly event runs them.
namespace murel::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it (read-only files too) at the end of the test. Names are
// UTF-8.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The full name of `name` in the directory, in UTF-8.
  std::string operator/(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names of the entries, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

std::filesystem::path utf8Path(const std::string& name);

struct ProcessResult {
  DWORD exitCode = 0;
  std::string out;
  std::string err;
};

// A program started with `commandLine` (argument 0 first, as the board's
// event would type it) in `directory`, its standard output and error
// collected as they come.
class Child {
 public:
  Child(const std::filesystem::path& program, const std::wstring& commandLine,
        const std::filesystem::path& directory);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits until the standard output holds `text`; false when the program
  // ended first or `timeout` passed.
  bool waitForOutput(std::string_view text, std::chrono::milliseconds timeout);
  // Ends the program at once, as a power cut or the task manager would.
  void kill();
  // Waits for the end of the program.
  ProcessResult finish();

 private:
  HANDLE process_ = nullptr;
  std::thread readers_[2];
  std::mutex mutex_;
  std::string collected_[2];
};

// `arg` quoted for a Windows command line.
std::wstring quoted(const std::wstring& arg);

// The built murel2.exe, and a command line that starts it with `args`.
std::filesystem::path murelProgram();
std::wstring murelCommandLine(const std::vector<std::string>& args);

// Runs murel2.exe in `board` with `args` and waits for its end.
ProcessResult runMurel(const TempDir& board,
                       const std::vector<std::string>& args = {});

}  // namespace murel::testing
