// Up to four BBSTAT??.BBS files of any length.
#include <cstdint>

#include "fake_file_system.h"
#include "fuzz_input.h"
#include "stats/node_stats.h"

// Splits the input at "====" lines into up to four pieces, scans them as node statistics files,
// and traps when the totals show no calls or no users.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const auto files = murel::fuzzing::splitFiles(data, size, 4);
  murel::testing::FakeFileSystem fs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Empty pieces stay absent; the names run from BBSTAT00.BBS to BBSTAT03.BBS.
    if (!files[i].empty()) {
      fs.files["BBSTAT0" + std::to_string(i) + ".BBS"] = files[i];
    }
  }
  murel::RunTotals totals;
  murel::scanNodeStats(fs, fs.listCurrentDirectory(), totals);
  if (totals.calls == 0 || totals.userCount == 0) {
    __builtin_trap();
  }
  return 0;
}
