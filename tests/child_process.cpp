#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace murel::testing {

namespace {

namespace fs = std::filesystem;

struct Account {
  uid_t uid;
  gid_t gid;
};

std::optional<Account> nobody() {
  const passwd* entry = ::getpwnam("nobody");
  if (entry == nullptr) {
    return std::nullopt;
  }
  return Account{entry->pw_uid, entry->pw_gid};
}

// libfaketime keeps a shared-memory object and a semaphore in /dev/shm named
// after the process id, and removes them when the process exits normally. A
// killed run leaves them behind, and a later process given the same id
// (ids are reused quickly) then fails at start with "shm_open failed: File
// exists". Only unlink and hand-made digits here: this also runs between
// fork and exec.
void removeFakeTimeLeftovers(pid_t pid) {
  char digits[24];
  int count = 0;
  for (auto value = static_cast<unsigned long>(pid); count == 0 || value > 0;
       value /= 10) {
    digits[count++] = static_cast<char>('0' + value % 10);
  }
  for (const char* prefix :
       {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
    char path[64];
    int length = 0;
    for (const char* c = prefix; *c != '\0'; ++c) {
      path[length++] = *c;
    }
    for (int i = count - 1; i >= 0; --i) {
      path[length++] = digits[i];
    }
    path[length] = '\0';
    ::unlink(path);
  }
}

// Everything a started child needs, made before the fork. The test
// process may have threads, and a thread may hold the allocator's or the
// environment's lock at the moment of the fork; the child, which has only
// the forking thread, would wait on it for ever. So the child gets finished
// arrays and a resolved program path, and makes only async-signal-safe
// calls.
struct Launch {
  std::string program;  // the path execve() takes: no PATH search after fork
  std::vector<std::string> args;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string dir;
  std::optional<Account> user;
  std::optional<rlimit> fileSizeLimit;
  struct sigaction ignoreSignal {};
};

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& text : strings) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// The test process's own environment with `settings` ("NAME=value") added,
// each replacing any earlier entry of its name, as setenv() would.
std::vector<std::string> childEnvironment(
    const std::vector<std::string>& settings) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  for (const auto& setting : settings) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(environment, [&](const std::string& existing) {
      return existing.starts_with(name);
    });
    environment.push_back(setting);
  }
  return environment;
}

// Where execvp() would find `name`, made absolute since the child changes
// its directory before the exec; empty when PATH holds no such program.
std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest =
      path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    const fs::path candidate =
        fs::path(entry.empty() ? "." : std::string(entry)) / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return fs::absolute(candidate, ec).string();
    }
    if (colon == std::string_view::npos) {
      return {};
    }
    rest.remove_prefix(colon + 1);
  }
}

// Everything a child does between fork and exec; only async-signal-safe
// calls, and _exit on any failure so that a broken set-up never passes for
// a result of the program.
[[noreturn]] void becomeProgram(const Launch& launch, int outFd, int errFd) {
  if (::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) {
    ::_exit(123);
  }
  // Before dropping privileges: what a killed root run left is root's.
  removeFakeTimeLeftovers(::getpid());
  if (::chdir(launch.dir.c_str()) != 0) {
    ::_exit(126);
  }
  if (launch.user) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(launch.user->gid) != 0 ||
        ::setuid(launch.user->uid) != 0) {
      ::_exit(125);
    }
  }
  if (launch.fileSizeLimit) {
    if (::sigaction(SIGXFSZ, &launch.ignoreSignal, nullptr) != 0 ||
        ::setrlimit(RLIMIT_FSIZE, &*launch.fileSizeLimit) != 0) {
      ::_exit(124);
    }
  }
  ::execve(launch.program.c_str(), launch.argv.data(), launch.envp.data());
  ::_exit(127);
}

// The faketime wrapper itself creates a semaphore file, which a file size
// limit of a few bytes forbids; its library preloaded directly does not.
std::string fakeTimeLibrary() {
  for (const char* path :
       {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
        "/usr/lib/faketime/libfaketime.so.1"}) {
    if (::access(path, R_OK) == 0) {
      return path;
    }
  }
  return {};
}

std::optional<Account> accountFor(const ChildOptions& options) {
  return options.unprivileged && ::geteuid() == 0 ? nobody() : std::nullopt;
}

// Fills `launch` for a run of murel2 in `dir` on `today`; false, with the
// reason in `why`, when there is nothing to run it with.
bool prepare(Launch& launch, const ScratchDir& dir, const Date& today,
             const ChildOptions& options, std::string& why) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u 12:00:00", today.year,
                today.month, today.day);
  std::vector<std::string> settings;
  const std::string library = fakeTimeLibrary();
  if (options.realClock) {
    launch.program = fs::absolute(MUREL2_BINARY).string();
  } else if (library.empty()) {
    launch.program = findOnPath("faketime");
    if (launch.program.empty()) {
      why = "neither libfaketime nor a faketime program on PATH was found";
      return false;
    }
    launch.args = {"faketime", stamp};
  } else {
    launch.program = fs::absolute(MUREL2_BINARY).string();
    settings = {"LD_PRELOAD=" + library, std::string("FAKETIME=@") + stamp};
  }
  settings.emplace_back("NO_FAKE_STAT=1");
  settings.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1");
  launch.args.push_back(MUREL2_BINARY);
  launch.args.insert(launch.args.end(), options.args.begin(),
                     options.args.end());
  if (!options.wrapper.empty()) {
    launch.program = findOnPath(options.wrapper.front());
    if (launch.program.empty()) {
      why = options.wrapper.front() + " was not found on PATH";
      return false;
    }
    launch.args.insert(launch.args.begin(), options.wrapper.begin(),
                       options.wrapper.end());
  }
  launch.environment = childEnvironment(settings);
  // The strings are complete: their buffers no longer move.
  launch.argv = pointersTo(launch.args);
  launch.envp = pointersTo(launch.environment);
  launch.dir = dir.path().string();
  launch.user = accountFor(options);
  if (options.fileSizeLimit) {
    launch.fileSizeLimit =
        rlimit{*options.fileSizeLimit, *options.fileSizeLimit};
    launch.ignoreSignal.sa_handler = SIG_IGN;
    sigemptyset(&launch.ignoreSignal.sa_mask);
  }
  return true;
}

std::string failureOf(const char* call) {
  return std::string(call) + " failed: " + std::strerror(errno);
}

// A run that never started, recorded as a failure of the running test
// whatever the caller then looks at.
ChildResult notStarted(const std::string& why) {
  ADD_FAILURE() << "murel2 could not be run: " << why;
  ChildResult result;
  result.err = "murel2 could not be run: " + why;
  return result;
}

}  // namespace

pid_t startChild(const ScratchDir& dir, const Date& today,
                 const ChildOptions& options) {
  Launch launch;
  std::string why;
  if (!prepare(launch, dir, today, options, why)) {
    notStarted(why);
    return -1;
  }
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) {
    notStarted(failureOf("opening /dev/null"));
    return -1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    becomeProgram(launch, devNull, devNull);
  }
  const std::string forkFailure = child < 0 ? failureOf("fork") : "";
  ::close(devNull);
  if (child < 0) {
    notStarted(forkFailure);
    return -1;
  }
  return child;
}

ChildResult finishChild(pid_t child) {
  if (child <= 0) {
    // startChild() has recorded the failure; no process to wait for.
    ChildResult result;
    result.err = "murel2 was not started";
    return result;
  }
  int status = 0;
  rusage usage{};
  pid_t waited;
  while ((waited = ::wait4(child, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  ChildResult result;
  if (waited < 0) {
    result.err = "murel2 was lost: " + failureOf("wait4");
    ADD_FAILURE() << result.err;
    return result;
  }
  result.started = true;
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    removeFakeTimeLeftovers(child);
  }
  result.maxRssKb = usage.ru_maxrss;
  return result;
}

ChildResult runChild(const ScratchDir& dir, const Date& today,
                     const ChildOptions& options) {
  if (!options.capture) {
    return finishChild(startChild(dir, today, options));
  }
  Launch launch;
  std::string why;
  if (!prepare(launch, dir, today, options, why)) {
    return notStarted(why);
  }
  // Pipes, not files: a file size limit would cut a captured file short.
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    return notStarted(failureOf("pipe2"));
  }
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    const std::string failure = failureOf("pipe2");
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return notStarted(failure);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    becomeProgram(launch, outPipe[1], errPipe[1]);
  }
  const std::string forkFailure = child < 0 ? failureOf("fork") : "";
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (child < 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return notStarted(forkFailure);
  }
  std::string out;
  std::string err;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  ChildResult result = finishChild(child);
  result.out = std::move(out);
  result.err += err;
  return result;
}

bool permissionsCanStopTheProgram(std::string& why) {
  if (::geteuid() != 0) {
    return true;
  }
  const auto user = nobody();
  if (!user) {
    why = "running as root and there is no user \"nobody\" to become";
    return false;
  }
  // The child makes only async-signal-safe calls; the account is looked up
  // above, before the fork.
  const pid_t child = ::fork();
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 &&
                         ::setgid(user->gid) == 0 && ::setuid(user->uid) == 0;
    ::_exit(dropped && ::access(MUREL2_BINARY, X_OK) == 0 ? 0 : 1);
  }
  if (child < 0) {
    // Not a reason to skip: the test cannot tell, so it fails.
    why = "cannot tell whether \"nobody\" can run " MUREL2_BINARY ": " +
          failureOf("fork");
    ADD_FAILURE() << why;
    return false;
  }
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited < 0) {
    why = "cannot tell whether \"nobody\" can run " MUREL2_BINARY ": " +
          failureOf("waitpid");
    ADD_FAILURE() << why;
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "running as root and \"nobody\" cannot run " MUREL2_BINARY;
    return false;
  }
  return true;
}

void openToEverybody(const ScratchDir& dir) {
  std::error_code ec;
  fs::permissions(dir.path(), fs::perms::all, ec);
  for (const auto& entry : fs::directory_iterator(dir.path(), ec)) {
    fs::permissions(entry.path(),
                    entry.is_directory()
                        ? fs::perms::all
                        : fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::group_write |
                              fs::perms::others_read | fs::perms::others_write,
                    ec);
  }
}

ProgramResult runProgram(const ScratchDir& dir, const Date& today,
                         const std::vector<std::string>& args) {
  ChildOptions options;
  options.args = args;
  const ChildResult child = runChild(dir, today, options);
  return {child.exitCode, child.out, child.err};
}

}  // namespace murel::testing
