// A murel.nfo of any content, then the graphs drawn from what it gave.
#include <cstdint>
#include <sstream>

#include "fake_file_system.h"
#include "history/daily_graphs.h"
#include "history/history_file.h"

// Stores the fuzzed bytes as murel.nfo in a fake file system, runs updateHistory for a fixed date
// and totals, and writes the graphs with graphOn set only when it asks for them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  murel::testing::FakeFileSystem fs;
  fs.files["murel.nfo"] =
      std::string(reinterpret_cast<const char*>(data), size);
  std::ostringstream out;
  const murel::RunTotals totals{3, 1000, 2000, 3000};
  murel::DailyRows rows{};
  // The fixed date and previous-day stamp make every input replay alike.
  if (murel::updateHistory(fs, fs.listCurrentDirectory(), out,
                           murel::Date{2026, 12, 10}, "20261209", totals, rows)
          .drawGraphs) {
    murel::Settings settings;
    settings.graphOn = true;
    murel::Bulletins bulletins;
    murel::writeGraphs(fs, out, settings, rows, bulletins);
  }
  return 0;
}
