#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date.h"
#include "scratch_dir.h"

// The built murel2 run as a separate process under conditions a plain run
// never meets: a file size limit, an unprivileged user, a kill.
namespace murel::testing {

struct ChildOptions {
  std::vector<std::string> args;
  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored, so that a write past it
  // fails with EFBIG as a full disk would fail it.
  std::optional<std::uint64_t> fileSizeLimit;
  // Run as "nobody" when the tests run as root, so that file permissions
  // stop the program as they stop a sysop.
  bool unprivileged = false;
  // Whether stdout and stderr are kept; otherwise they go to /dev/null.
  bool capture = true;
  // The real clock instead of noon of the given day: where libfaketime
  // cannot work, such as in a new process id namespace, whose every first
  // process is number 1 and meets the shared-memory names of the last.
  bool realClock = false;
  // A command that runs murel2, such as {"unshare", "--pid", "--fork"};
  // its first word is looked up on PATH.
  std::vector<std::string> wrapper;
};

struct ChildResult {
  // False when murel2 never ran (no pipe, no fork, no program to run) or
  // could not be waited for; `err` then says why and exitCode stays -1.
  bool started = false;
  int exitCode = -1;  // -1 when a signal ended the process
  int signal = 0;
  std::string out;
  std::string err;
  long maxRssKb = 0;
};

// Starts murel2 in `dir` with the clock at noon of `today` (faketime); its
// output goes to /dev/null. finishChild() collects it. Returns -1, with the
// reason recorded as a failure of the running test, when it cannot start:
// test the id before signalling it, as kill(-1, ...) reaches every process.
[[nodiscard]] pid_t startChild(const ScratchDir& dir, const Date& today,
                               const ChildOptions& options);
// Given -1 it waits for nothing and returns a result that did not start.
ChildResult finishChild(pid_t child);

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the built murel2 in `dir` with the clock set to noon of `today`
// (through faketime; file times stay real), with `args` after the program.
ProgramResult runProgram(const ScratchDir& dir, const Date& today,
                         const std::vector<std::string>& args = {});

// Runs murel2 to its end and keeps what it printed.
ChildResult runChild(const ScratchDir& dir, const Date& today,
                     const ChildOptions& options);

// True when file permissions can stop the program: the tests run as an
// ordinary user, or as root able to become "nobody" who can still run the
// built program. `why` says what is missing otherwise.
bool permissionsCanStopTheProgram(std::string& why);

// Opens `dir` and the named files in it to everybody, so that an
// unprivileged run can work there; the test then takes away what it means.
void openToEverybody(const ScratchDir& dir);

}  // namespace murel::testing
