#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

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

// Everything a child does between fork and exec; only async-signal-safe
// calls, and _exit on any failure so that a broken set-up never passes for
// a result of the program.
[[noreturn]] void becomeProgram(const ScratchDir& dir,
                                const ChildOptions& options, int outFd,
                                int errFd, const std::optional<Account>& user,
                                std::vector<std::string>& argv,
                                std::vector<std::string>& environment) {
  ::dup2(outFd, 1);
  ::dup2(errFd, 2);
  // Before dropping privileges: what a killed root run left is root's.
  removeFakeTimeLeftovers(::getpid());
  if (::chdir(dir.path().c_str()) != 0) {
    ::_exit(126);
  }
  if (options.unprivileged && user) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 ||
        ::setuid(user->uid) != 0) {
      ::_exit(125);
    }
  }
  if (options.fileSizeLimit) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      ::_exit(124);
    }
  }
  for (auto& setting : environment) {
    ::putenv(setting.data());
  }
  ::setenv("NO_FAKE_STAT", "1", 1);
  ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1", 1);
  std::vector<char*> raw;
  for (auto& arg : argv) {
    raw.push_back(arg.data());
  }
  raw.push_back(nullptr);
  ::execvp(raw[0], raw.data());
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

std::vector<std::string> commandLine(const Date& today,
                                     const ChildOptions& options,
                                     std::vector<std::string>& environment) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u 12:00:00", today.year,
                today.month, today.day);
  std::vector<std::string> argv;
  const std::string library = fakeTimeLibrary();
  if (library.empty()) {
    argv = {"faketime", stamp};
  } else {
    environment = {"LD_PRELOAD=" + library, std::string("FAKETIME=@") + stamp};
  }
  argv.push_back(MUREL2_BINARY);
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  return argv;
}

std::optional<Account> accountFor(const ChildOptions& options) {
  return options.unprivileged && ::geteuid() == 0 ? nobody() : std::nullopt;
}

}  // namespace

pid_t startChild(const ScratchDir& dir, const Date& today,
                 const ChildOptions& options) {
  std::vector<std::string> environment;
  auto argv = commandLine(today, options, environment);
  const auto user = accountFor(options);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    becomeProgram(dir, options, devNull, devNull, user, argv, environment);
  }
  ::close(devNull);
  return child;
}

ChildResult finishChild(pid_t child) {
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ChildResult result;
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
  std::vector<std::string> environment;
  auto argv = commandLine(today, options, environment);
  const auto user = accountFor(options);
  // Pipes, not files: a file size limit would cut a captured file short.
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    becomeProgram(dir, options, outPipe[1], errPipe[1], user, argv,
                  environment);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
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
  result.err = std::move(err);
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
  const pid_t child = ::fork();
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 &&
                         ::setgid(user->gid) == 0 && ::setuid(user->uid) == 0;
    ::_exit(dropped && ::access(MUREL2_BINARY, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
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

}  // namespace murel::testing
