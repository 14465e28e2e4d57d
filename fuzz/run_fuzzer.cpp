// A whole run on a fuzzed board held in memory: the configuration, the
// user file, a node statistics file, the history and, in the first byte,
// which outputs fail to be written. Always the same day, so every input
// replays alike.
#include <cstdint>
#include <sstream>

#include "fake_file_system.h"
#include "fuzz_input.h"
#include "run/run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t faults = data[0];
  const auto files = murel::fuzzing::splitFiles(data + 1, size - 1, 4);
  murel::testing::FakeFileSystem fs;
  const char* const names[] = {"Murel.Cfg", "USER.BBS", "BBSTAT01.BBS",
                               "murel.nfo"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].empty() || i == 1) {
      fs.files[names[i]] = files[i];
    }
  }
  const char* const outputs[] = {"Murel.BBS", "Murel.TXT", "murel.nfo",
                                 "murel.$$T", "Graphs.BBS"};
  for (int bit = 0; bit < 5; ++bit) {
    if ((faults & (1u << bit)) != 0) {
      fs.failCommit.insert(outputs[bit]);
    }
  }
  if ((faults & 0x20u) != 0) {
    fs.failCreate.insert("murel.nfo");
  }
  std::ostringstream out;
  std::ostringstream err;
  murel::RunContext ctx(fs, out, err, murel::Date{2026, 12, 10});
  ctx.programPath = "/bbs/murel2";
  const int code = murel::run({}, ctx);
  if (code != 0 && code != 1) {
    __builtin_trap();
  }
  if (code == 0 &&
      (fs.files.count("Murel.BBS") == 0 || fs.files.count("Murel.TXT") == 0)) {
    __builtin_trap();
  }
  return 0;
}
