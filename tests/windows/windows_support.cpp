/*
 * Gives the Windows tests scratch directories addressed by UTF-8 names, and child processes whose
 * output is gathered while they run. TempDir passes each name through utf8Path before touching the
 * disk, so non-ASCII names reach the wide Windows calls intact. Child redirects standard output
 * and error to two pipes, each drained by its own reader thread into strings guarded by a mutex.
 * waitForOutput polls those strings, and finish joins the threads; the destructor calls finish
 * when the caller has not. runMurel starts a Child with the command line built by
 * murelCommandLine, which quotes each argument with quoted.
 */
#include "windows/windows_support.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace murel::testing {

namespace fs = std::filesystem;

// Copying the bytes into a u8string makes the path read them as UTF-8, not in the ANSI code page a
// plain std::string would be read in.
fs::path utf8Path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

TempDir::TempDir() {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    std::ostringstream name;
    // Two random_device draws in hex make the name; when the directory already exists,
    // create_directory returns false and the next of at most 100 tries picks another name.
    name << "murel-test-" << std::hex << random() << random();
    std::error_code ec;
    const fs::path candidate = fs::temp_directory_path() / name.str();
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests leave read-only files behind, which Windows will not remove.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ec)) {
    ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // The error_code overloads keep the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& name) const {
  const std::u8string full = (path_ / utf8Path(name)).u8string();
  return std::string(full.begin(), full.end());
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream file(path_ / utf8Path(name),
                     std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream file(path_ / utf8Path(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool TempDir::exists(const std::string& name) const {
  return ::GetFileAttributesW((path_ / utf8Path(name)).c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Child::Child(const fs::path& program, const std::wstring& commandLine,
             const fs::path& directory) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnds[2] = {};
  HANDLE writeEnds[2] = {};
  // The handles are made inheritable so that CreateProcessW, called with inheritance on, passes
  // them to the child; each read end is then made uninheritable, so only the parent holds it.
  for (int i = 0; i < 2; ++i) {
    if (!::CreatePipe(&readEnds[i], &writeEnds[i], &inherit, 0)) {
      throw std::runtime_error("cannot create a pipe");
    }
    ::SetHandleInformation(readEnds[i], HANDLE_FLAG_INHERIT, 0);
  }
  // Standard input is the NUL device, which reads as empty.
  HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = writeEnds[0];
  startup.hStdError = writeEnds[1];
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into its command-line buffer, so it gets a modifiable copy.
  std::wstring line = commandLine;
  // The parent closes its copies of the write ends just after, so each pipe ends once the child's
  // handles close, and its reader's ReadFile then fails.
  const BOOL started =
      ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, directory.c_str(), &startup, &info);
  ::CloseHandle(input);
  ::CloseHandle(writeEnds[0]);
  ::CloseHandle(writeEnds[1]);
  if (!started) {
    ::CloseHandle(readEnds[0]);
    ::CloseHandle(readEnds[1]);
    throw std::runtime_error("cannot start " + program.string());
  }
  ::CloseHandle(info.hThread);
  process_ = info.hProcess;
  for (int i = 0; i < 2; ++i) {
    // Index 0 collects standard output and index 1 standard error; the loop stops when ReadFile
    // fails or reads zero bytes.
    readers_[i] = std::thread([this, i, pipe = readEnds[i]] {
      char buffer[4096];
      DWORD got = 0;
      while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) &&
             got > 0) {
        const std::lock_guard<std::mutex> guard(mutex_);
        collected_[i].append(buffer, got);
      }
      ::CloseHandle(pipe);
    });
  }
}

Child::~Child() {
  // A null process_ means finish has already run; otherwise it runs here, joining the reader
  // threads before they are destroyed.
  if (process_ != nullptr) {
    finish();
  }
}

bool Child::waitForOutput(std::string_view text,
                          std::chrono::milliseconds timeout) {
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      if (collected_[0].find(text) != std::string::npos) {
        return true;
      }
    }
    // A zero timeout only tests whether the process has ended; the loop polls every 20 ms until
    // the text appears, the process ends or the deadline passes.
    if (::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0 ||
        std::chrono::steady_clock::now() >= giveUp) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// 9 becomes the exit code that finish reports.
void Child::kill() {
  ::TerminateProcess(process_, 9);
}

// The process is waited for before the readers are joined, so both strings hold everything the
// child wrote.
ProcessResult Child::finish() {
  ProcessResult result;
  ::WaitForSingleObject(process_, INFINITE);
  ::GetExitCodeProcess(process_, &result.exitCode);
  ::CloseHandle(process_);
  process_ = nullptr;
  for (std::thread& reader : readers_) {
    reader.join();
  }
  result.out = collected_[0];
  result.err = collected_[1];
  return result;
}

std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring text = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    text.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    text += c;
  }
  text.append(slashes * 2, L'\\');
  return text + L"\"";
}

fs::path murelProgram() {
  // make_preferred turns the forward slashes of the MUREL2_BINARY path into backslashes.
  return fs::path(MUREL2_BINARY).make_preferred();
}

std::wstring murelCommandLine(const std::vector<std::string>& args) {
  // Argument 0 is the program's quoted path; each UTF-8 argument follows as wide text after a
  // space.
  std::wstring line = quoted(murelProgram().wstring());
  for (const std::string& arg : args) {
    line += L' ' + quoted(utf8Path(arg).wstring());
  }
  return line;
}

ProcessResult runMurel(const TempDir& board,
                       const std::vector<std::string>& args) {
  Child child(murelProgram(), murelCommandLine(args), board.path());
  return child.finish();
}

}  // namespace murel::testing
