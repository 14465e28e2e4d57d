// Two nights of a board with Weekly On and Monthly On held in memory, from
// a fuzzed USER.BBS and fuzzed snapshot files (murel.wks, murel.wkl,
// murel.mos, murel.mol); the first byte picks the first night's day in
// December 2026. Whatever the files hold, a run ends with 0 or 1, and the
// files one run wrote are always of use to the next.
#include <cstdint>
#include <sstream>
#include <string>

#include "fake_file_system.h"
#include "fuzz_input.h"
#include "run/run.h"

namespace {

int runNight(murel::testing::FakeFileSystem& fs, unsigned day,
             std::string& out) {
  std::ostringstream output;
  std::ostringstream errors;
  murel::RunContext ctx(fs, output, errors, murel::Date{2026, 12, day});
  ctx.programPath = "/bbs/murel2";
  const int code = murel::run({}, ctx);
  out = output.str();
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const unsigned day = 2 + data[0] % 28;
  const auto files = murel::fuzzing::splitFiles(data + 1, size - 1, 5);
  murel::testing::FakeFileSystem fs;
  fs.files["Murel.Cfg"] = "Weekly On\nMonthly On\nOmit Sysop\n";
  const char* const names[] = {"USER.BBS", "murel.wks", "murel.wkl",
                               "murel.mos", "murel.mol"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].empty() || i == 0) {
      fs.files[names[i]] = files[i];
    }
  }
  std::string out;
  const int first = runNight(fs, day, out);
  if (first != 0 && first != 1) {
    __builtin_trap();
  }
  const int second = runNight(fs, day + 1, out);
  if (second != 0 && second != 1) {
    __builtin_trap();
  }
  if (first == 0) {
    for (const char* complaint :
         {"murel.wks is", "murel.wkl is", "murel.mos is", "murel.mol is",
          "belongs to another", "ended early", "No murel"}) {
      if (out.find(complaint) != std::string::npos) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
